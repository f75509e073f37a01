// A device in a temporary root, driven through the built handheld tool, and the page in Debian's
// chromium (headless, through playwright-core).
//
//   HANDHELD_TOOL           the built tool (the ctest line passes it)
//   HANDHELD_PROGRAM_PATH   where the build's programs are (default: programs/ beside the tool's
//                           build folder)
//   HANDHELD_ARTIFACTS      where screenshots are kept (default: artifacts/ at the repository root)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repository = path.resolve(here, '../../..');

const tool = process.env.HANDHELD_TOOL;
if (!tool || !fs.existsSync(tool)) {
  throw new Error('HANDHELD_TOOL must name the built handheld tool (ctest sets it)');
}
const programs = process.env.HANDHELD_PROGRAM_PATH ??
    path.resolve(path.dirname(tool), '..', 'programs');

export const artifacts = process.env.HANDHELD_ARTIFACTS ?? path.join(repository, 'artifacts');

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

export class Device {
  // `fakeTime`: the device clock in ms since 1970; it moves only when a test sets it.
  constructor(fakeTime = Date.UTC(2030, 0, 31, 20, 0, 0)) {
    this.root = fs.mkdtempSync(path.join(os.tmpdir(), 'handheld-web-'));
    const env = Object.fromEntries(Object.entries(process.env).filter(([name]) => !name.startsWith('HANDHELD_')));
    this.env = { ...env, HANDHELD_ROOT: this.root, HANDHELD_FAKE_TIME: String(fakeTime), HANDHELD_PROGRAM_PATH: programs };
  }

  tool(...args) {
    return execFileSync(tool, ['--root', this.root, ...args], { env: this.env, encoding: 'utf8', timeout: 60000 });
  }

  boot() {
    this.tool('boot', '--detach', '--port', '0');
    const status = this.tool('status');
    const port = /127\.0\.0\.1:(\d+)\//.exec(status);
    if (!port) throw new Error(`no port in: ${status}`);
    this.url = `http://127.0.0.1:${port[1]}/`;
    this.pid = Number(/\(pid (\d+)\)/.exec(status)?.[1] ?? 0);
    return this;
  }

  // The suite installed and an owner set up as a completed first-run setup leaves them.
  setUpSuite({ password = 'secret1', owner = 'Ann Owner', email = 'ann@example.com' } = {}) {
    this.tool('install');
    this.tool('provision', '--password', password, '--owner-name', owner, '--owner-email', email,
              '--phone', '5551234567');
  }

  // Stops the device; a sanitizer's report in the daemon's log fails the test.
  async stop() {
    try {
      this.tool('stop');
    } catch {
      // Not running: nothing to stop.
    }
    // The daemon lets go of the root before its last words (a leak report) are written.
    for (let i = 0; i < 500 && this.pid && alive(this.pid); ++i) {
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
    const log = path.join(this.root, 'daemon.log');
    const text = fs.existsSync(log) ? fs.readFileSync(log, 'utf8') : '';
    fs.rmSync(this.root, { recursive: true, force: true });
    if (/Sanitizer|runtime error:/.test(text)) throw new Error(`the daemon reported a fault:\n${text}`);
  }
}

export async function openPage(device) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'handheld-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    viewport: { width: 1280, height: 900 },
  });
  const page = context.pages()[0] ?? await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  // Anything the page asks of another host is a fault: it ships all it needs.
  await page.route('**/*', (route) => {
    const url = new URL(route.request().url());
    if (url.hostname !== '127.0.0.1') {
      problems.push(`outside request: ${url}`);
      return route.abort();
    }
    return route.continue();
  });
  await page.goto(device.url);
  return {
    page,
    problems,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

export async function keepScreenshot(locator, name) {
  fs.mkdirSync(artifacts, { recursive: true });
  const file = path.join(artifacts, name);
  await locator.screenshot({ path: file });
  return file;
}
