// The page of the emulated handheld: its screen, its hardware and the services around it.
import { api, ApiError, describeStarted, NOT_AVAILABLE } from './api.js';
import { ScreenView } from './screen.js';
import { setUpPanels } from './panels.js';

const $ = (selector) => document.querySelector(selector);

// `how`: false (done), true (failed) or 'neutral' (nothing happened, which is no failure either).
function say(element, text, how = false) {
  element.textContent = text;
  element.classList.toggle('error', how === true);
  element.classList.toggle('neutral', how === 'neutral');
}

// ---- the screen

const note = $('#screen-note');
let program = null;

const view = new ScreenView($('#screen'), {
  send: (input) => queueInput(input),
  // An image of the program in front, or of the module named (a Start screen shortcut's icon).
  image: (kind, id, size, module) =>
    `/api/resource?type=${kind}&id=${id}&size=${size}&` +
    (module ? `module=${encodeURIComponent(module)}` : `program=${encodeURIComponent(program ?? '')}`),
});

// Inputs go one at a time, in order; letters typed while one is on its way travel together.
const pending = [];
let sending = false;
function queueInput(input) {
  const last = pending[pending.length - 1];
  if (last && input.kind === 'type' && last.kind === 'type' && last.id === undefined && input.id === undefined) {
    last.text += input.text;
  } else {
    pending.push({ ...input });
  }
  if (!sending) sendInputs();
}

async function sendInputs() {
  sending = true;
  while (pending.length > 0) {
    const input = pending.shift();
    try {
      const answer = await api('/api/input', { body: input });
      showScreen(answer);
      say(note, answer.handled === false ? 'the device is slow to answer' : '');
    } catch (error) {
      say(note, error instanceof ApiError && error.missing ? `input: ${NOT_AVAILABLE}` : error.message, true);
    }
  }
  sending = false;
}

let version = -1;
// Whether the device is locked, as the display says (and `handheld status` reads it).
let locked = false;
function showScreen(state) {
  if (!state || state.version === undefined) return;
  // An answer and the stream may bring the same picture; keep the newer.
  if (state.version < version) return;
  version = state.version;
  program = state.program ?? null;
  if (locked !== (state.locked === true)) {
    locked = !locked;
    refreshStatus();
  }
  view.render(state);
  $('#screen-text').textContent = state.text ?? '';
}

function watchScreen() {
  if (!window.EventSource) return pollScreen();
  const events = new EventSource('/api/screen/events');
  events.addEventListener('screen', (event) => {
    say(note, '');
    try {
      showScreen(JSON.parse(event.data));
    } catch {
      // A damaged event: the next one brings the whole screen again.
    }
  });
  events.onerror = async () => {
    // The stream reconnects by itself while the daemon runs; tell why the screen is still.
    try {
      await api('/api/screen');
    } catch (error) {
      if (error instanceof ApiError && error.missing) {
        events.close();
        say(note, `The display: ${NOT_AVAILABLE}`, true);
        return;
      }
      say(note, error.message, true);
    }
  };
}

async function pollScreen() {
  try {
    showScreen(await api('/api/screen'));
  } catch (error) {
    say(note, error.message, true);
  }
  setTimeout(pollScreen, 1000);
}

$('#rotate').addEventListener('click', () => queueInput({ kind: 'rotate' }));
$('#zoom').addEventListener('change', (event) => {
  document.documentElement.style.setProperty('--zoom', event.target.value);
});

// ---- the device's status and clock

const status = $('#device-status');
function showClock(device_time) {
  if (!device_time) return;
  $('#clock-now').textContent = device_time.replace('T', ' ');
  const [, time] = device_time.split('T');
  if (time) {
    const [hours, minutes] = time.split(':').map(Number);
    const hour = hours % 12 === 0 ? 12 : hours % 12;
    view.setClock(`${hour}:${String(minutes).padStart(2, '0')} ${hours < 12 ? 'AM' : 'PM'}`);
  }
}

async function refreshStatus() {
  try {
    const answer = await api('/api/status');
    say(status, `${locked ? 'locked' : 'unlocked'}; running in ${answer.root} (pid ${answer.pid}), ` +
        `${answer.programs} program(s) running`);
    showClock(answer.device_time);
    $('#radio-state').textContent = answer.radio ?? 'unknown';
  } catch (error) {
    say(status, error.message, true);
  }
}
// The status line and the hardware state follow the device while the page is in view.
setInterval(() => {
  if (!document.hidden) refreshStatus();
}, 2000);

// ---- the hardware panel

const hardwareResult = $('#hardware-result');
async function hardware(label, path, body) {
  say(hardwareResult, `${label}…`);
  try {
    const answer = await api(path, { body });
    const started = describeStarted(answer);
    say(hardwareResult, `${label}: ${started ?? 'nothing registered for this event'}`,
        started ? false : 'neutral');
  } catch (error) {
    say(hardwareResult, `${label}: ${error.missing ? NOT_AVAILABLE : error.message}`, true);
  }
  refreshStatus();
}

for (const button of document.querySelectorAll('#hardware [data-event]')) {
  button.addEventListener('click', () =>
    hardware(button.textContent, '/api/event', { event: button.dataset.event }));
}
for (const button of document.querySelectorAll('#hardware [data-card]')) {
  button.addEventListener('click', () =>
    hardware(button.textContent, '/api/device', { action: button.dataset.card, name: 'DSK1:' }));
}
for (const button of document.querySelectorAll('#hardware [data-radio]')) {
  button.addEventListener('click', () =>
    hardware(button.textContent, '/api/radio', { on: button.dataset.radio === 'on' }));
}
$('#clock-form').addEventListener('submit', (event) => {
  event.preventDefault();
  let time = $('#clock-input').value;
  if (/^\d{4}-\d\d-\d\dT\d\d:\d\d$/.test(time)) time += ':00';
  hardware('Clock', '/api/clock', { time });
});

setUpPanels();
refreshStatus();
watchScreen();
