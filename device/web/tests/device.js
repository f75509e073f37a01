// A device in a temporary root, driven through the built handheld tool, and the page in Debian's
// chromium (headless, through playwright-core) or firefox-esr (headless, through puppeteer-core
// over WebDriver BiDi: playwright-core's own Firefox support asks for BiDi commands this Firefox
// does not have).
//
//   HANDHELD_TOOL           the built tool (the ctest line passes it)
//   HANDHELD_PROGRAM_PATH   where the build's programs are (default: programs/ beside the tool's
//                           build folder)
//   HANDHELD_ARTIFACTS      where screenshots are kept (default: artifacts/ at the repository root)
//   HANDHELD_BROWSERS       the browsers of the tests that run in more than one (default:
//                           "chromium,firefox"; a browser that is not installed is skipped, saying so)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import puppeteer from 'puppeteer-core';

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

  // The suite installed, with the welcome page of the first run that the installation starts
  // closed, as an owner who sets the device up later does; returns once the installer is done.
  installSuite() {
    this.tool('install');
    this.tool('key', 'escape');
    this.tool('ps', '--wait');
  }

  // The suite installed and an owner set up as a completed first-run setup leaves them.
  setUpSuite({ password = 'secret1', owner = 'Ann Owner', email = 'ann@example.com' } = {}) {
    this.tool('install');
    this.tool('provision', '--password', password, '--owner-name', owner, '--owner-email', email,
              '--phone', '5551234567');
  }

  // Puts a program of the build into the device's program folder under `name`, as a person
  // copies one onto the device; `remove` takes it away again.
  copyProgram(program, name = program) {
    fs.mkdirSync(path.join(this.root, 'Windows'), { recursive: true });
    fs.copyFileSync(path.join(programs, program), path.join(this.root, 'Windows', name));
  }

  removeProgram(name) {
    fs.rmSync(path.join(this.root, 'Windows', name));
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

const EXECUTABLES = { chromium: '/usr/bin/chromium', firefox: '/usr/bin/firefox-esr' };

// The browsers a test runs in, each with the reason it cannot, if it cannot.
export function browsers() {
  const names = (process.env.HANDHELD_BROWSERS ?? 'chromium,firefox').split(',').filter(Boolean);
  return names.map((name) => {
    const executable = EXECUTABLES[name];
    const missing = !executable ? `no such browser: ${name}`
        : !fs.existsSync(executable) ? `${executable} is not installed (scripts/deps.sh installs it)`
        : null;
    return { name, missing };
  });
}

function outsideRequest(problems, address) {
  const url = new URL(address);
  if (url.protocol === 'data:' || url.hostname === '127.0.0.1') return false;
  problems.push(`outside request: ${url}`);
  return true;
}

async function openChromium(url, problems) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'handheld-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: EXECUTABLES.chromium,
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    viewport: { width: 1280, height: 900 },
  });
  const page = context.pages()[0] ?? await context.newPage();
  page.on('pageerror', (error) => problems.push(error.message));
  // Anything the page asks of another host is a fault: it ships all it needs.
  await page.route('**/*', (route) =>
    outsideRequest(problems, route.request().url()) ? route.abort() : route.continue());
  await page.goto(url);
  return {
    page,
    driver: {
      waitForFunction: (fn, arg, timeout) => page.waitForFunction(fn, arg, { timeout }),
      screenshot: (selector, file) => page.locator(selector).screenshot({ path: file }),
    },
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

async function openFirefox(url, problems) {
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: EXECUTABLES.firefox,
    headless: true,
    protocol: 'webDriverBiDi',
    // Nothing of Firefox's own reaches out while the page is tested.
    extraPrefsFirefox: {
      'app.update.enabled': false,
      'browser.safebrowsing.malware.enabled': false,
      'browser.safebrowsing.phishing.enabled': false,
      'network.captive-portal-service.enabled': false,
      'network.connectivity-service.enabled': false,
      'services.settings.server': 'http://127.0.0.1:9/',
      'toolkit.telemetry.enabled': false,
    },
  });
  const page = (await browser.pages())[0] ?? await browser.newPage();
  await page.setViewport({ width: 1280, height: 900 });
  page.on('pageerror', (error) => problems.push(error.message));
  await page.setRequestInterception(true);
  page.on('request', (request) =>
    outsideRequest(problems, request.url()) ? request.abort() : request.continue());
  await page.goto(url);
  return {
    page,
    driver: {
      waitForFunction: (fn, arg, timeout) => page.waitForFunction(fn, { timeout }, arg),
      screenshot: async (selector, file) => (await page.$(selector)).screenshot({ path: file }),
    },
    close: () => browser.close(),
  };
}

// One test in each browser the page is checked in, skipped where the browser is missing. `body`
// gets the browser's name, `boot()` (a new device) and `open()` (the page of that device in this
// browser); whatever it boots and opens is closed after the test, passed or not.
export function testInEachBrowser(title, body) {
  for (const { name, missing } of browsers()) {
    describe(`in ${name}`, () => {
      let device;
      let page;
      after(async () => {
        await page?.close();
        await device?.stop();
      });
      test(title, { skip: missing ?? false }, () => body({
        name,
        boot: () => (device = new Device().boot()),
        open: async () => (page = await openPage(device, { browser: name })),
      }));
    });
  }
}

// The page in `browser` ("chromium" or "firefox"): `page` is the driver's own (playwright's or
// puppeteer's), `ui` the few steps a person takes, the same in every browser.
export async function openPage(device, { browser = 'chromium' } = {}) {
  const problems = [];
  const opened = browser === 'firefox' ? await openFirefox(device.url, problems)
                                       : await openChromium(device.url, problems);
  return { page: opened.page, ui: new PageUi(opened.page, opened.driver, browser), problems, close: opened.close };
}

// What a person does on the page, in words both drivers understand: real mouse clicks at an
// element's middle, real keys, waits on what the page shows. An element is the first of a CSS
// selector, or with `text` the first of those whose text holds it.
export class PageUi {
  constructor(page, driver, browser) {
    this.page = page;
    this.driver = driver;
    this.browser = browser;
  }

  // Waits until an element of `selector` (with `text`) is there, or with `gone` until none is.
  async waitFor(selector, { text, gone = false, timeout = 30000 } = {}) {
    await this.driver.waitForFunction(({ selector, text, gone }) => {
      const found = [...document.querySelectorAll(selector)].some((element) =>
        text === null || element.textContent.includes(text));
      return gone ? !found : found;
    }, { selector, text: text ?? null, gone }, timeout);
  }

  // The element's text, or null when there is none.
  text(selector) {
    return this.page.evaluate((s) => document.querySelector(s)?.textContent ?? null, selector);
  }

  async click(selector, { text } = {}) {
    await this.waitFor(selector, { text });
    const point = await this.page.evaluate(({ selector, text }) => {
      const element = [...document.querySelectorAll(selector)].find((e) =>
        text === null || e.textContent.includes(text));
      element.scrollIntoView({ block: 'center' });
      const r = element.getBoundingClientRect();
      return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
    }, { selector, text: text ?? null });
    await this.page.mouse.click(point.x, point.y);
  }

  focus(selector, { text } = {}) {
    return this.page.evaluate(({ selector, text }) =>
      [...document.querySelectorAll(selector)].find((e) => text === null || e.textContent.includes(text)).focus(),
    { selector, text: text ?? null });
  }

  // Replaces what a field holds by typing.
  async fill(selector, value) {
    await this.page.evaluate((s) => {
      const field = document.querySelector(s);
      field.focus();
      field.select();
    }, selector);
    await this.page.keyboard.press('Backspace');
    await this.page.keyboard.type(value);
  }

  type(text) {
    return this.page.keyboard.type(text);
  }

  press(key) {
    return this.page.keyboard.press(key);
  }

  evaluate(fn, arg) {
    return this.page.evaluate(fn, arg);
  }

  waitForFunction(fn, arg, timeout = 30000) {
    return this.driver.waitForFunction(fn, arg, timeout);
  }

  // Where the keyboard is: the focused element's id, or its screen control's data-id.
  focused() {
    return this.page.evaluate(() => {
      const element = document.activeElement;
      return element?.dataset?.id ? `control ${element.dataset.id}` : element?.id || element?.tagName;
    });
  }

  async screenshot(selector, name) {
    fs.mkdirSync(artifacts, { recursive: true });
    const file = path.join(artifacts, name);
    await this.driver.screenshot(selector, file);
    return file;
  }
}

export async function keepScreenshot(locator, name) {
  fs.mkdirSync(artifacts, { recursive: true });
  const file = path.join(artifacts, name);
  await locator.screenshot({ path: file });
  return file;
}
