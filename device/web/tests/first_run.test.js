// The suite's installation and removal as a person goes through them on the page. Installing starts
// tarvel's first run on the screen: its welcome page, the password twice, the device page with the
// line's own number, the owner page (replacing what the control panel put there), Done, and the
// main settings dialog closed from its title bar; the registry then holds what the first run
// wrote, exactly as `handheld provision` leaves it. Removing asks for that password in tarvel's
// uninstall dialog: a wrong one is refused, the right one removes the suite and its settings.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { Device, openPage } from './device.js';

const page = (template) => `#screen .k-dialog[data-template="${template}"]`;
const field = (id) => `#screen [data-id="${id}"]`;
const general = 'HKLM\\SOFTWARE\\Pelmora\\Tarvel\\General';
let device;
let browser;

before(() => {
  device = new Device().boot();
  device.tool('number', 'set', '15551234567');
  device.tool('owner', 'set', '--name', 'Previous Owner', '--email', 'old@example.com');
});

after(async () => {
  await browser?.close();
  await device?.stop();
});

test('installing shows the first run on the page; a person goes through it to the main dialog', async () => {
  browser = await openPage(device);
  const { ui, problems } = browser;
  const fieldText = (id) => ui.text(`${field(id)} .v`);
  const typeInto = async (id, text) => {
    await ui.click(field(id));
    await ui.type(text);
    await ui.waitForFunction(({ selector, length }) =>
      document.querySelector(selector)?.textContent.length === length, { selector: `${field(id)} .v`, length: text.length });
  };

  assert.match(device.tool('install'), /Install_Exit waits: tarvel shows its first run's welcome page/);
  await ui.waitFor(page(123), { text: 'Welcome To Tarvel' });
  await ui.screenshot('#screen-box', 'first-run-welcome.png');
  await ui.click('#screen .soft-key', { text: 'Start Here' });

  await ui.waitFor(page(119));
  await typeInto(1123, 'secret1');
  await ui.click('#screen .soft-key', { text: 'Next' });
  await ui.waitFor(page(124));
  await typeInto(1128, 'secret1');
  await ui.click('#screen .soft-key', { text: 'Next' });

  // The device page shows the line's own number, its last ten digits.
  await ui.waitFor(page(107));
  await ui.waitFor(field(1111), { text: '5551234567' });
  await ui.click('#screen .soft-key', { text: 'Next' });

  // The owner page starts from the control panel's record; Backspace clears it.
  await ui.waitFor(page(120));
  assert.equal(await fieldText(1142), 'Previous Owner');
  assert.equal(await fieldText(1143), 'old@example.com');
  for (const [id, text] of [[1142, 'Ann Owner'], [1143, 'ann@example.com']]) {
    await ui.click(field(id));
    for (let i = (await fieldText(id)).length; i > 0; --i) await ui.press('Backspace');
    await ui.waitForFunction((s) => document.querySelector(s)?.textContent === '', `${field(id)} .v`);
    await typeInto(id, text);
  }
  await ui.screenshot('#screen-box', 'first-run-owner.png');
  await ui.click('#screen .soft-key', { text: 'Done' });

  // Done opens the main settings dialog; its title bar's close ends tarvel.
  await ui.waitFor(page(105));
  await ui.click('#screen .title-bar .title-button');
  await ui.waitFor('#screen .k-shortcut', { text: 'Tarvel' });
  assert.match(device.tool('ps', '--wait'),
               /tarvel\.exe \[pid \d+\] "\/register" \(the setup library's Install_Exit\): exit 0/);
  assert.equal(device.tool('reg', 'get', general, 'OwnerName'), 'Ann Owner\n');
  assert.equal(device.tool('reg', 'get', general, 'OwnerEmail'), 'ann@example.com\n');
  assert.equal(device.tool('reg', 'get', general, 'PhoneNumber'), '5551234567\n');
  assert.equal(device.tool('reg', 'get', 'HKLM\\Comm\\Zadedodu\\LASSD\\LAP', 'ActiveLap'), 'lap_qz\n');
  // Set up: Tarvel opens on its main dialog from now on, and provision says so.
  assert.throws(() => device.tool('provision', '--password', 'x', '--owner-name', 'A', '--owner-email', 'a@b.cd'),
                /already set up/);
  assert.deepEqual(problems, []);
});

test('removing asks for the password on the page: a wrong one is refused, the right one removes', async () => {
  const { ui, problems } = browser;
  assert.match(device.tool('uninstall'), /Uninstall_Init waits: tarvel shows its uninstall password dialog/);
  await ui.waitFor(page(138), { text: 'Password Required:' });
  await ui.screenshot('#screen-box', 'uninstall-password.png');
  await ui.click(field(1306));
  await ui.type('wrong1');
  await ui.click('#screen .soft-key', { text: 'OK' });
  await ui.waitFor('#screen .k-messagebox', { text: 'Wrong Password' });
  await ui.press('Enter');
  await ui.waitFor('#screen .k-messagebox', { gone: true });
  for (let i = 0; i < 'wrong1'.length; ++i) await ui.press('Backspace');
  await ui.type('secret1');
  await ui.click('#screen .soft-key', { text: 'OK' });

  await ui.waitFor('#screen .title-bar .title', { text: 'Start' });
  await ui.waitFor('#screen', { text: 'No programs are installed.' });
  assert.throws(() => device.tool('reg', 'get', general, 'OwnerName'), /no such key/);
  assert.equal(device.tool('reg', 'get', 'HKLM\\Comm\\Zadedodu\\LASSD\\LAP', 'ActiveLap'), 'lap_pw\n');
  assert.deepEqual(problems, []);
});
