// A person wakes the device from the page, sees the lock screen and unlocks it.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { Device, keepScreenshot, openPage } from './device.js';

let device;
let browser;

before(() => {
  device = new Device().boot();
  device.setUpSuite({ password: 'secret1', owner: 'Ann Owner' });
  // A wake-up lock stands only when the device locks at power off.
  device.tool('reg', 'set', 'HKLM\\SOFTWARE\\Pelmora\\Tarvel\\Settings', 'AutoLock', 'REG_SZ', 'Power off');
});

after(async () => {
  await browser?.close();
  await device?.stop();
});

test('wake shows the lock screen, a wrong password is refused and the right one unlocks', async () => {
  browser = await openPage(device);
  const { page, problems } = browser;
  const screen = page.locator('#screen');
  const lock = screen.locator('.k-dialog[data-template="103"]');

  await page.getByRole('button', { name: 'Power (wake)' }).click();
  await lock.waitFor({ timeout: 30000 });
  await assert.doesNotReject(screen.locator('[data-id="1005"]', { hasText: 'Ann Owner' }).waitFor());
  assert.match(await page.locator('#screen .title-bar .title').textContent(), /Tarvel Zadedodu/);
  // The padlock is the plugin's own bitmap, served from its module.
  const padlock = screen.locator('[data-id="1007"] img');
  await padlock.waitFor();
  await page.waitForFunction((img) => img.complete && img.naturalWidth > 0, await padlock.elementHandle());
  await keepScreenshot(page.locator('#screen-box'), 'lock-screen.png');
  await keepScreenshot(page.locator('#hardware'), 'hardware-panel.png');

  // The lock screen puts the focus in the password field; keys typed on the screen go there.
  await screen.focus();
  await page.keyboard.type('wrong1');
  await page.waitForFunction(() =>
    document.querySelector('#screen [data-id="1008"] .v')?.textContent === '******');
  await screen.locator('.soft-key', { hasText: 'OK' }).click();
  const box = screen.locator('.k-messagebox');
  await box.waitFor();
  assert.match(await box.textContent(), /Wrong Password!/);
  assert.ok(await box.evaluate((element) => {
    const r = element.getBoundingClientRect();
    return element.contains(document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2));
  }), 'the message box is drawn above the lock screen');
  await keepScreenshot(page.locator('#screen-box'), 'wrong-password.png');
  await page.keyboard.press('Enter');  // the box's OK
  await box.waitFor({ state: 'detached' });
  assert.equal(await lock.count(), 1, 'a wrong password must leave the device locked');

  for (let i = 0; i < 'wrong1'.length; ++i) await page.keyboard.press('Backspace');
  await page.keyboard.type('secret1');
  await screen.locator('.soft-key', { hasText: 'OK' }).click();
  await lock.waitFor({ state: 'detached', timeout: 30000 });
  await keepScreenshot(page.locator('#screen-box'), 'unlocked.png');

  // The registry browser shows the lock record cleared.
  await page.getByRole('tab', { name: 'Registry' }).click();
  await page.locator('#registry-key').fill('HKLM\\SOFTWARE\\Pelmora\\Tarvel\\General');
  await page.getByRole('button', { name: 'Open' }).click();
  const row = page.locator('#registry-values tr', { has: page.locator('td', { hasText: /^TarvelLock$/ }) });
  await row.waitFor();
  assert.deepEqual(await row.locator('td').allTextContents(), ['TarvelLock', 'REG_SZ', 'no']);
  assert.deepEqual(problems, []);
});
