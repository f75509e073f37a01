// A web page of another origin, open in the same browser as the device's page, gets nothing from
// the device: its changes are refused before they are applied and its reads cannot be read, and
// each refusal is in the daemon's log.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { Device, openPage } from './device.js';

let device;
let foreign;
let browser;

// The stranger's page: it tries what a page of any site could try, and says what it got.
function strangerPage(deviceUrl) {
  return `<!doctype html><title>elsewhere</title><script>
    window.results = (async () => {
      const device = ${JSON.stringify(deviceUrl)};
      const got = {};
      const attempt = async (name, url, init) => {
        try {
          const response = await fetch(device + url, init);
          got[name] = response.type === 'opaque' ? 'opaque' : await response.text();
        } catch (error) {
          got[name] = 'unreadable';
        }
      };
      // A plain POST needs no permission from the device: it goes out, its answer stays hidden.
      await attempt('radio', 'api/radio', { method: 'POST', body: '{"on": false}', mode: 'no-cors' });
      await attempt('run', 'api/run', { method: 'POST', body: '{"program": "lasshost.exe"}', mode: 'no-cors' });
      await attempt('registry', 'api/registry?key=HKLM');
      await attempt('status', 'api/status');
      return got;
    })();
  </script>`;
}

before(async () => {
  device = new Device().boot();
  foreign = http.createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end(strangerPage(device.url));
  });
  await new Promise((resolve) => foreign.listen(0, '127.0.0.1', resolve));
});

after(async () => {
  await browser?.close();
  await new Promise((resolve) => foreign?.close(resolve) ?? resolve());
  await device?.stop();
});

test('a page of another origin can neither change nor read the device', async () => {
  const origin = `http://127.0.0.1:${foreign.address().port}`;
  browser = await openPage({ url: `${origin}/` });
  const got = await browser.page.evaluate(() => window.results);
  assert.deepEqual(got, { radio: 'opaque', run: 'opaque', registry: 'unreadable', status: 'unreadable' });

  // Nothing changed: the radio is on and no program was started.
  assert.match(device.tool('status'), /radio on, 0 program\(s\) running/);
  const log = fs.readFileSync(path.join(device.root, 'daemon.log'), 'utf8');
  for (const line of [`POST /api/radio refused: a page of another origin (${origin})`,
                      `POST /api/run refused: a page of another origin (${origin})`,
                      `GET /api/registry refused: a page of another origin (${origin})`]) {
    assert.ok(log.includes(line), `${line} is not in the daemon's log:\n${log}`);
  }
});
