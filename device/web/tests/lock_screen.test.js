// A person wakes the device from the page, sees the lock screen and unlocks it: the same steps in
// every browser the page is checked in (HANDHELD_BROWSERS).
import assert from 'node:assert/strict';
import { testInEachBrowser } from './device.js';

testInEachBrowser('wake shows the lock screen, a wrong password is refused and the right one unlocks', async ({ name, boot, open }) => {
  const device = boot();
  device.setUpSuite({ password: 'secret1', owner: 'Ann Owner' });
  // A wake-up lock stands only when the device locks at power off.
  device.tool('reg', 'set', 'HKLM\\SOFTWARE\\Pelmora\\Tarvel\\Settings', 'AutoLock', 'REG_SZ', 'Power off');
  const { ui, problems } = await open();
  const lock = '#screen .k-dialog[data-template="103"]';
  const shot = (selector, file) => ui.screenshot(selector, name === 'chromium' ? file : `${name}-${file}`);

  await ui.click('#hardware button', { text: 'Power (wake)' });
  // The event's program is named while its lock is still to come.
  await ui.waitFor('#hardware-result', { text: 'Power (wake): started Zadedodu.exe [pid ' });
  await ui.waitFor(lock);
  await ui.waitForFunction(() => document.querySelector('#device-status').textContent.startsWith('locked;'));
  await ui.waitFor('#screen [data-id="1005"]', { text: 'Ann Owner' });
  assert.match(await ui.text('#screen .title-bar .title'), /Tarvel Zadedodu/);
  // The padlock is the plugin's own bitmap, served from its module and decoded by the browser.
  await ui.waitForFunction(() => {
    const img = document.querySelector('#screen [data-id="1007"] img');
    return img?.complete && img.naturalWidth > 0;
  });
  await shot('#screen-box', 'lock-screen.png');
  await shot('#hardware', 'hardware-panel.png');

  // The lock screen puts the focus in the password field; keys typed on the screen go there.
  await ui.focus('#screen');
  await ui.type('wrong1');
  await ui.waitForFunction(() =>
    document.querySelector('#screen [data-id="1008"] .v')?.textContent === '******');
  await ui.click('#screen .soft-key', { text: 'OK' });
  await ui.waitFor('#screen .k-messagebox', { text: 'Wrong Password!' });
  assert.ok(await ui.evaluate(() => {
    const box = document.querySelector('#screen .k-messagebox');
    const r = box.getBoundingClientRect();
    return box.contains(document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2));
  }), 'the message box is drawn above the lock screen');
  assert.equal(await ui.evaluate(() => document.querySelector('#screen').innerText.split('Oops...').length - 1), 1,
               'the box\'s caption shows once, in the title bar');
  await shot('#screen-box', 'wrong-password.png');
  await ui.press('Enter');  // the box's OK
  await ui.waitFor('#screen .k-messagebox', { gone: true });
  assert.equal(await ui.evaluate((s) => document.querySelectorAll(s).length, lock), 1,
               'a wrong password must leave the device locked');

  for (let i = 0; i < 'wrong1'.length; ++i) await ui.press('Backspace');
  await ui.type('secret1');
  // The soft key from the keyboard this time.
  await ui.focus('#screen .soft-key', { text: 'OK' });
  await ui.press('Enter');
  await ui.waitFor(lock, { gone: true });
  await shot('#screen-box', 'unlocked.png');

  // The registry browser shows the lock record cleared.
  await ui.click('#tab-registry');
  await ui.fill('#registry-key', 'HKLM\\SOFTWARE\\Pelmora\\Tarvel\\General');
  await ui.press('Enter');
  await ui.waitFor('#registry-result', { text: 'HKLM\\SOFTWARE\\Pelmora\\Tarvel\\General' });
  const row = await ui.evaluate(() =>
    [...document.querySelectorAll('#registry-values tbody tr')]
        .map((tr) => [...tr.children].map((td) => td.textContent))
        .find(([value]) => value === 'TarvelLock'));
  assert.deepEqual(row, ['TarvelLock', 'REG_SZ', 'no', 'Edit']);
  assert.deepEqual(problems, []);
});
