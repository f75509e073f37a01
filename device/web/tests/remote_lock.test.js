// A remote lock from the page's SMS centre: the lock screen in the lost-and-found colour comes up,
// the acknowledgements of the lock and of the unlock show in the outbox.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { Device, keepScreenshot, openPage } from './device.js';

let device;
let browser;

before(() => {
  device = new Device().boot();
  device.setUpSuite({ password: 'secret1', owner: 'Ann Owner' });
  // Lost-and-found colour 3 of the twelve: RGB(128, 255, 192).
  device.tool('reg', 'set', 'HKLM\\SOFTWARE\\Pelmora\\Tarvel\\Configuration', 'Color', 'REG_DWORD', '3');
});

after(async () => {
  await browser?.close();
  await device?.stop();
});

test('a LOCK by SMS locks the device and its acknowledgements reach the outbox', async () => {
  browser = await openPage(device);
  const { page, problems } = browser;
  const screen = page.locator('#screen');
  const lock = screen.locator('.k-dialog[data-template="103"]');
  const outbox = page.locator('#outbox');

  await page.locator('#sms-from').fill('+15551234');
  await page.locator('#sms-text').fill('TarvelSecurityForTreo LOCK secret1');
  await page.getByRole('button', { name: 'Receive' }).click();
  await page.locator('#sms-result', { hasText: 'claimed by sms_qz.dll' }).waitFor();

  await lock.waitFor({ timeout: 30000 });
  await screen.locator('[data-id="1003"]', { hasText: 'Reward for Return.' }).waitFor();
  assert.equal(await lock.evaluate((element) => getComputedStyle(element).backgroundColor),
               'rgb(128, 255, 192)');
  // The padlock stands on that colour: its corners are see-through.
  await page.waitForFunction(() => document.querySelector('#screen [data-id="1007"] img')?.complete);
  const corner = await page.evaluate(() => {
    const img = document.querySelector('#screen [data-id="1007"] img');
    const canvas = document.createElement('canvas');
    canvas.width = img.naturalWidth;
    canvas.height = img.naturalHeight;
    const context = canvas.getContext('2d');
    context.drawImage(img, 0, 0);
    return [...context.getImageData(0, 0, 1, 1).data];
  });
  assert.equal(corner[3], 0, `the padlock's corner is transparent: ${corner}`);

  await page.getByRole('button', { name: 'Refresh' }).first().click();
  await outbox.locator('li', { hasText: 'AXN=LOCK' }).waitFor();
  const sent = await outbox.locator('li').first().textContent();
  assert.match(sent, /to \+15551234/);
  assert.match(sent, /\[DADUVARE\]/);
  assert.match(sent, /TEL=5551234567/);
  assert.match(sent, /address_type\s*international/);
  await keepScreenshot(page.locator('#screen-box'), 'remote-lock-screen.png');
  await keepScreenshot(page.locator('#panel-sms'), 'remote-lock-outbox.png');

  await screen.focus();
  await page.keyboard.type('secret1');
  await screen.locator('.soft-key', { hasText: 'OK' }).click();
  await lock.waitFor({ state: 'detached', timeout: 30000 });
  await page.getByRole('button', { name: 'Refresh' }).first().click();
  await outbox.locator('li', { hasText: 'AXN=UNLOCK|0' }).waitFor();
  assert.equal(await outbox.locator('li').count(), 2);
  assert.deepEqual(problems, []);
});

test('an ordinary message goes with Enter, Shift+Enter breaks its line, and nobody claims it', async () => {
  const { page, problems } = browser;
  const result = page.locator('#sms-result');
  await page.locator('#sms-from').fill('+15557654');
  await page.locator('#sms-text').fill('');
  await page.locator('#sms-text').click();
  await page.keyboard.type('See you');
  await page.keyboard.press('Shift+Enter');
  await page.keyboard.type('at six');
  assert.equal(await page.locator('#sms-text').inputValue(), 'See you\nat six');
  await page.keyboard.press('Enter');
  await page.locator('#sms-result', { hasText: /^no rule client claimed it.*: in the inbox/ }).waitFor();
  assert.deepEqual(await result.evaluate((e) => [...e.classList].sort()), ['neutral', 'result']);
  assert.match(device.tool('sms', 'inbox'), /See you\s+at six/);
  assert.deepEqual(problems, []);
});
