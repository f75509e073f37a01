// The calls panel: a stranger's call rings through before the device is locked and is dropped
// once a LOCK by SMS (sent from the SMS panel) has locked it; the call log shows every call,
// newest first, and a bad number is refused without a trace in it.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { Device, keepScreenshot, openPage } from './device.js';

const stranger = '+15559990000';
let device;
let browser;

before(() => {
  device = new Device().boot();
  device.setUpSuite({ password: 'secret1', owner: 'Ann Owner' });
});

after(async () => {
  await browser?.close();
  await device?.stop();
});

// The call log's rows as the page shows them, first row first.
function logRows(page) {
  return page.locator('#call-log tbody tr').evaluateAll((rows) =>
    rows.map((row) => [...row.children].map((cell) => cell.textContent)));
}

test('a stranger rings through, a remote lock drops the next call and the log shows both', async () => {
  browser = await openPage(device);
  const { page, problems } = browser;
  const result = page.locator('#call-result');

  await page.getByRole('tab', { name: 'Calls' }).click();
  await page.locator('#call-log td', { hasText: 'no calls' }).waitFor();
  // By keyboard: the number, then Enter.
  await page.locator('#call-number').fill(stranger);
  await page.keyboard.press('Enter');
  await assert.doesNotReject(
      result.filter({ hasText: `Call 1 from ${stranger}: ringing: nobody screens calls` }).waitFor());

  await page.getByRole('tab', { name: 'SMS centre' }).click();
  await page.locator('#sms-from').fill('+15551234');
  await page.locator('#sms-text').fill('TarvelSecurityForTreo LOCK secret1');
  await page.getByRole('button', { name: 'Receive' }).click();
  await page.locator('#sms-result', { hasText: 'claimed by sms_qz.dll' }).waitFor();
  await page.locator('#screen .k-dialog[data-template="103"]').waitFor({ timeout: 30000 });

  // The log is read again when the tab opens.
  await page.getByRole('tab', { name: 'Calls' }).click();
  await page.locator('#call-log tbody tr', { hasText: stranger }).waitFor();
  await page.getByRole('button', { name: 'Ring' }).click();
  await result.filter({ hasText: /^Call 2 from \+15559990000: dropped \(offered to \d+ open lines?\)$/ }).waitFor();
  assert.doesNotMatch(await result.getAttribute('class'), /error/);

  // A withheld number is not screened; the number field is not needed for it.
  await page.locator('#call-withheld').focus();
  await page.keyboard.press('Space');
  assert.equal(await page.locator('#call-number').isDisabled(), true);
  await page.getByRole('button', { name: 'Ring' }).click();
  await result.filter({ hasText: /^Call 3 from a withheld number: ringing/ }).waitFor();
  await page.locator('#call-withheld').uncheck();

  await page.locator('#call-log tbody tr', { hasText: 'withheld' }).waitFor();
  const rows = await logRows(page);
  assert.deepEqual(rows.map(([, direction, number, , outcome]) => [direction, number, outcome]), [
    ['incoming', 'withheld', 'not screened'],
    ['incoming', stranger, 'dropped'],
    ['incoming', stranger, 'not screened'],
  ]);
  for (const [time] of rows) assert.match(time, /^2030-01-31 \d\d:\d\d:\d\d$/);
  await keepScreenshot(page.locator('#panel-calls'), 'calls-panel.png');

  // A number the device cannot ring from is refused with the reason, and logs nothing.
  await page.locator('#call-number').fill('555-CALL-ME');
  await page.getByRole('button', { name: 'Ring' }).click();
  await page.locator('#call-result.error').waitFor();
  assert.notEqual((await result.textContent()).trim(), '');
  const log = await (await fetch(`${device.url}api/call/log`)).json();
  assert.equal(log.calls.length, 3);
  assert.deepEqual(problems, []);
});
