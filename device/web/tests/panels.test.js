// The hardware panel, the registry browser and the page's own endpoints, on a device with no
// suite installed (no lock interferes).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { Device, keepScreenshot, openPage } from './device.js';

let device;
let browser;

before(async () => {
  device = new Device().boot();
  browser = await openPage(device);
});

after(async () => {
  await browser?.close();
  await device?.stop();
});

test('the hardware panel sets the radio and the clock and raises events', async () => {
  const { page, problems } = browser;
  const result = page.locator('#hardware-result');
  await page.getByRole('button', { name: 'Radio off' }).click();
  await assert.doesNotReject(page.locator('#radio-state', { hasText: 'off' }).waitFor());
  await page.getByRole('button', { name: 'Radio on' }).click();
  await page.locator('#radio-state', { hasText: 'on' }).waitFor();

  await page.locator('#clock-input').fill('2031-02-03T04:05:06');
  await page.getByRole('button', { name: 'Set clock' }).click();
  await page.locator('#clock-now', { hasText: '2031-02-03 04:05:06' }).waitFor();
  assert.equal(device.tool('clock').trim(), '2031-02-03T04:05:06');

  await page.getByRole('button', { name: 'Desktop sync end' }).click();
  // Nothing is registered for it on a device without the suite: said so, in neither success's
  // nor failure's colour.
  await page.locator('#hardware-result', { hasText: 'Desktop sync end: nothing registered for this event' }).waitFor();
  assert.deepEqual(await result.evaluate((e) => [...e.classList].sort()), ['neutral', 'result']);
  assert.match(device.tool('log'), /sync|AppRunAfterSync|event/i);
  await keepScreenshot(page.locator('#hardware'), 'hardware-panel-events.png');
  assert.deepEqual(problems, []);
});

test('the open panel, the status line and the hardware state follow the device on their own', async () => {
  const { page, problems } = browser;
  await page.getByRole('tab', { name: 'SMS centre' }).click();
  device.tool('sms', 'receive', '+15550001', 'left on its own');
  await page.locator('#inbox li', { hasText: 'left on its own' }).waitFor();

  device.tool('radio', 'off');
  await page.locator('#radio-state', { hasText: 'off' }).waitFor();
  device.tool('radio', 'on');
  await page.locator('#device-status', { hasText: /^unlocked; running in / }).waitFor();

  // The log opens at its newest lines and follows new ones.
  await page.getByRole('tab', { name: 'Log' }).click();
  device.tool('event', 'rs232');
  await page.locator('#log', { hasText: /rs232|serial/i }).waitFor();
  const log = page.locator('#log');
  await page.waitForFunction(() => {
    const e = document.querySelector('#log');
    return e.scrollHeight <= e.clientHeight || e.scrollTop + e.clientHeight >= e.scrollHeight - 4;
  });
  assert.ok(await log.evaluate((e) => e.textContent.trim().length > 0));
  assert.deepEqual(problems, []);
});

test('the registry browser walks keys and shows values by type', async () => {
  const { page } = browser;
  device.tool('reg', 'set', 'HKLM\\Software\\WebTest', 'Text', 'REG_SZ', 'hello');
  device.tool('reg', 'set', 'HKLM\\Software\\WebTest', 'Number', 'REG_DWORD', '42');
  device.tool('reg', 'set', 'HKLM\\Software\\WebTest\\Inner', 'X', 'REG_SZ', '');
  await page.getByRole('tab', { name: 'Registry' }).click();
  await page.locator('#registry-key').fill('HKLM\\Software\\WebTest');
  await page.getByRole('button', { name: 'Open' }).click();
  await page.locator('#registry-values td', { hasText: 'hello' }).waitFor();
  const rows = await page.locator('#registry-values tbody tr').evaluateAll((trs) =>
    trs.map((tr) => [...tr.children].map((td) => td.textContent)).sort());
  assert.deepEqual(rows, [['Number', 'REG_DWORD', '42', 'Edit'], ['Text', 'REG_SZ', 'hello', 'Edit']]);
  await page.getByRole('button', { name: 'Inner' }).click();
  await page.locator('#registry-result', { hasText: 'HKLM\\Software\\WebTest\\Inner' }).waitFor();
  await page.locator('#registry-key').fill('HKLM\\Software\\Nothing');
  await page.getByRole('button', { name: 'Open' }).click();
  await page.locator('#registry-result.error', { hasText: 'no such key' }).waitFor();
});

test('the registry panel sets a value of each type, edits a listed one, and refuses bad data', async () => {
  const { page, problems } = browser;
  const key = 'HKLM\\Software\\WebEdit';
  await page.getByRole('tab', { name: 'Registry' }).click();
  await page.locator('#registry-key').fill(key);
  const set = async (name, type, data) => {
    await page.locator('#registry-name').fill(name);
    await page.locator('#registry-type').selectOption(type);
    await page.locator('#registry-data').fill(data);
    await page.getByRole('button', { name: 'Set', exact: true }).click();
  };
  const cases = [
    ['Text', 'REG_SZ', 'hello there', 'hello there'],
    ['Count', 'REG_DWORD', '0x10', '16'],
    ['List', 'REG_MULTI_SZ', 'one\ntwo', '6f 00 6e 00 65 00 00 00 74 00 77 00 6f 00 00 00 00 00'],
    ['Bytes', 'REG_BINARY', '01 ff', '01 ff'],
  ];
  for (const [name, type, data, stored] of cases) {
    await set(name, type, data);
    await page.locator('#registry-set-result', { hasText: `set ${name} in HKLM\\Software\\WebEdit` }).waitFor();
    assert.equal(device.tool('reg', 'get', key, name).trimEnd(), stored, name);
  }
  // The key is listed with its new values; Edit takes one back into the form.
  await page.getByRole('button', { name: 'Edit Count' }).click();
  assert.equal(await page.locator('#registry-type').inputValue(), 'REG_DWORD');
  assert.equal(await page.locator('#registry-data').inputValue(), '16');
  await page.locator('#registry-data').fill('17');
  await page.getByRole('button', { name: 'Set', exact: true }).click();
  await page.locator('#registry-values td', { hasText: '17' }).waitFor();

  // Bad data is refused, by the page or by the device, and nothing is written.
  for (const [type, data, says] of [['REG_DWORD', '-1', '0 to 4294967295'], ['REG_BINARY', '0g', 'hex']]) {
    await set('Bad', type, data);
    await page.locator('#registry-set-result.error', { hasText: says }).waitFor();
  }
  assert.throws(() => device.tool('reg', 'get', key, 'Bad'), /no value/);
  assert.deepEqual(problems, []);
});

test('the page endpoints refuse bad requests with a message', async () => {
  const cases = [
    ['api/registry', 400, /say which key/],
    ['api/registry?key=HKXX\\Software', 400, /not a key path/],
    ['api/registry?key=HKLM\\No\\Such', 404, /no such key/],
    ['api/resource?type=cursor&id=1&module=lap_qz.dll', 400, /bitmap or icon/],
    ['api/resource?type=bitmap&id=0&module=lap_qz.dll', 400, /resource number/],
    ['api/resource?type=bitmap&id=x&module=lap_qz.dll', 400, /resource number/],
    ['api/resource?type=bitmap&id=105&module=../registry.db', 400, /plain file name/],
    ['api/resource?type=bitmap&id=105', 400, /module=NAME or program=NAME/],
    ['api/resource?type=bitmap&id=105&module=a.dll&program=b.exe', 400, /module=NAME or program=NAME/],
    ['api/resource?type=bitmap&id=105&module=nothere.dll', 404, /no such module/],
    ['api/resource?type=bitmap&id=9999&module=lap_qz.dll', 404, /no bitmap 9999/],
    ['api/resource?type=icon&id=105&module=lap_qz.dll', 404, /no icon 105/],
    ['api/resource?type=bitmap&id=105&module=lap_qz.dll&size=0', 400, /size/],
    ['../etc/passwd', 404, /no such/],
  ];
  for (const [request, status, message] of cases) {
    const response = await fetch(device.url + request);
    assert.equal(response.status, status, request);
    assert.match((await response.json()).error, message, request);
  }
});

test('a module bitmap and icon come as BMP images with the resource size', async () => {
  const bitmap = await fetch(`${device.url}api/resource?type=bitmap&id=105&module=lap_qz.dll`);
  assert.equal(bitmap.status, 200);
  assert.equal(bitmap.headers.get('content-type'), 'image/bmp');
  const bytes = Buffer.from(await bitmap.arrayBuffer());
  assert.equal(bytes.subarray(0, 2).toString(), 'BM');
  assert.equal(bytes.readUInt32LE(2), bytes.length);
  const width = bytes.readInt32LE(18);
  const height = -bytes.readInt32LE(22);  // top-down
  assert.ok(width > 0 && height > 0);
  assert.equal(bytes.length, 14 + 124 + width * height * 4);

  const icon = await fetch(`${device.url}api/resource?type=icon&id=111&module=lap_qz.dll&size=16`);
  assert.equal(icon.status, 200);
  const iconBytes = Buffer.from(await icon.arrayBuffer());
  assert.equal(iconBytes.subarray(0, 2).toString(), 'BM');

  // The browser decodes what the daemon encodes.
  const { page } = browser;
  const size = await page.evaluate(async (src) => {
    const img = new Image();
    img.src = src;
    await img.decode();
    return [img.naturalWidth, img.naturalHeight];
  }, `/api/resource?type=bitmap&id=105&module=lap_qz.dll`);
  assert.deepEqual(size, [width, height]);
});

test('a panel whose endpoint the device lacks says so', async () => {
  const { page } = browser;
  // The daemon of a device without telephony.
  await page.route('**/api/call/log', (route) => route.fulfill({
    status: 404, contentType: 'application/json',
    body: JSON.stringify({ error: 'no such endpoint: GET /api/call/log' }),
  }));
  await page.getByRole('tab', { name: 'Calls' }).click();
  await assert.doesNotReject(
      page.locator('#call-log td.error', { hasText: 'not available on this device' }).waitFor());
  await page.unroute('**/api/call/log');
});

// Where Tab goes until it comes round again: ids, or the name, label or text of a control without
// one.
async function tabWalk(page) {
  await page.evaluate(() => document.activeElement?.blur());
  const seen = [];
  let last = null;
  for (let i = 0; i < 100; ++i) {
    await page.keyboard.press('Tab');
    const name = await page.evaluate(() => {
      const element = document.activeElement;
      if (!element || element === document.body) return null;
      return element.id || element.name || element.getAttribute('aria-label') || element.textContent.trim();
    });
    // A date field's parts are stops of their own: one name, several presses.
    if (name === last) continue;
    last = name;
    if (seen.includes(name)) break;
    if (name !== null) seen.push(name);
  }
  return seen;
}

test('the keyboard reaches every control of every panel; arrow keys move between the tabs', async () => {
  const { page } = browser;
  await page.getByRole('tab', { name: 'SMS centre' }).click();
  const always = ['zoom', 'rotate', 'screen', 'Power (wake)', 'Restart', 'Insert storage card',
                  'Remove storage card', 'Desktop sync end', 'Network disconnect', 'Serial connection',
                  'Radio on', 'Radio off', 'clock-input', 'Set clock'];
  const panels = [
    ['tab-sms', ['sms-from', 'sms-text', 'Receive', 'outbox-refresh']],
    ['tab-calls', ['call-number', 'call-withheld', 'Ring', 'calls-refresh']],
    ['tab-contacts', ['first_name', 'last_name', 'home', 'home2', 'business', 'business2', 'assistant',
                      'email1', 'contact-save']],
    ['tab-registry', ['registry-key', 'Open', 'registry-up', 'registry-name', 'registry-type',
                      'registry-data', 'registry-save']],
    ['tab-log', ['log-refresh']],
  ];
  for (const [index, [tab, controls]] of panels.entries()) {
    const walk = await tabWalk(page);
    for (const name of [...always, tab, ...controls]) assert.ok(walk.includes(name), `${tab}: ${name} in ${walk}`);
    // One tab of the list is a stop; the others are reached with the arrow keys.
    for (const [other] of panels) if (other !== tab) assert.ok(!walk.includes(other), `${other} in ${walk}`);
    await page.locator(`#${tab}`).focus();
    await page.keyboard.press('ArrowRight');
    const next = panels[(index + 1) % panels.length][0];
    assert.equal(await page.evaluate(() => document.activeElement.id), next);
    assert.equal(await page.locator(`#${next}`).getAttribute('aria-selected'), 'true');
  }
  // Enter in a field sends its form.
  await page.getByRole('tab', { name: 'Registry' }).click();
  await page.locator('#registry-key').fill('HKLM\\Software\\Nothing');
  await page.keyboard.press('Enter');
  await assert.doesNotReject(page.locator('#registry-result.error', { hasText: 'no such key' }).waitFor());
});
