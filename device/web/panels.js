// The panels beside the screen: the SMS centre, calls, contacts, the registry and the log.
import { api, NOT_AVAILABLE } from './api.js';

const $ = (selector) => document.querySelector(selector);

// `how`: false (done), true (failed) or 'neutral' (nothing happened, which is no failure either).
function say(element, text, how = false) {
  element.textContent = text;
  element.classList.toggle('error', how === true);
  element.classList.toggle('neutral', how === 'neutral');
}

function failure(error) {
  return error.missing ? NOT_AVAILABLE : error.message;
}

function item(tag, text, className) {
  const element = document.createElement(tag);
  if (className) element.className = className;
  element.textContent = text;
  return element;
}

// A table row of one cell across `columns`: "none" or what went wrong.
function wholeRow(text, columns, className = 'none') {
  const row = document.createElement('tr');
  const cell = item('td', text, className);
  cell.colSpan = columns;
  row.appendChild(cell);
  return row;
}

// ---- tabs (arrow keys move between them, as a tab list does)

function setUpTabs(onShow) {
  const tabs = [...document.querySelectorAll('#tabs [role=tab]')];
  const show = (tab) => {
    for (const other of tabs) {
      const selected = other === tab;
      other.setAttribute('aria-selected', String(selected));
      other.tabIndex = selected ? 0 : -1;
      document.getElementById(other.getAttribute('aria-controls')).hidden = !selected;
    }
    onShow(tab.id);
  };
  tabs.forEach((tab, index) => {
    tab.addEventListener('click', () => show(tab));
    tab.addEventListener('keydown', (event) => {
      const step = { ArrowRight: 1, ArrowLeft: -1 }[event.key];
      if (!step) return;
      const next = tabs[(index + step + tabs.length) % tabs.length];
      next.focus();
      show(next);
    });
  });
}

// ---- SMS centre

function describeMessage(message, outgoing) {
  const li = document.createElement('li');
  li.appendChild(item('p', `${message.time ?? ''} ${outgoing ? 'to' : 'from'} ${outgoing ? message.to : message.from}`, 'meta'));
  li.appendChild(item('p', message.text ?? '', 'text'));
  if (outgoing) {
    const details = document.createElement('dl');
    for (const [name, value] of Object.entries(message)) {
      if (['text', 'time', 'time_ms', 'to', 'id'].includes(name)) continue;
      details.appendChild(item('dt', name));
      details.appendChild(item('dd', typeof value === 'object' ? JSON.stringify(value) : String(value)));
    }
    li.appendChild(details);
  }
  return li;
}

// Rebuilds `element` from `answer` only when the answer changed, so that a panel refreshed on its
// own keeps a person's selection and scroll position while nothing new came.
function changed(element, answer) {
  const key = JSON.stringify(answer);
  if (element.dataset.shown === key) return false;
  element.dataset.shown = key;
  return true;
}

async function refreshMessages() {
  for (const [list, path, outgoing] of [[$('#outbox'), '/api/sms/outbox', true], [$('#inbox'), '/api/sms/inbox', false]]) {
    try {
      const answer = await api(path);
      if (!changed(list, answer)) continue;
      const messages = answer.messages ?? [];
      list.replaceChildren(...messages.map((m) => describeMessage(m, outgoing)));
      if (messages.length === 0) list.replaceChildren(item('li', 'no messages', 'none'));
    } catch (error) {
      delete list.dataset.shown;
      list.replaceChildren(item('li', failure(error), 'none error'));
    }
  }
}

function setUpSms() {
  // Enter sends, as in a messaging program; Shift+Enter starts a new line.
  $('#sms-text').addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && !event.shiftKey && !event.isComposing) {
      event.preventDefault();
      $('#sms-form').requestSubmit();
    }
  });
  $('#sms-form').addEventListener('submit', async (event) => {
    event.preventDefault();
    const result = $('#sms-result');
    say(result, 'sending…');
    try {
      const answer = await api('/api/sms/receive', { body: { from: $('#sms-from').value, text: $('#sms-text').value } });
      if (answer.claimed_by) {
        say(result, `claimed by ${answer.client ?? answer.claimed_by}`);
      } else {
        // Why the rule clients left it: what they said of it.
        const said = answer.client_said?.length ? `: ${answer.client_said.join('; ')}` : '';
        const why = answer.skipped?.length ? ` (${answer.skipped.join('; ')})` : '';
        say(result, `no rule client claimed it${why}${said}: in the inbox` +
            (answer.inbox_id != null ? ` (message ${answer.inbox_id})` : ''), 'neutral');
      }
    } catch (error) {
      say(result, failure(error), true);
    }
    refreshMessages();
  });
  $('#outbox-refresh').addEventListener('click', refreshMessages);
}

// ---- calls

// What became of a call, in a person's words.
const OUTCOMES = { dropped: 'dropped', accepted: 'let through', ringing: 'not screened', dialled: 'dialled' };

// "Call 2 from +15559990000: dropped (offered to 1 open line)", worded as the handheld tool
// words a ring.
function describeRing(answer) {
  const who = answer.withheld ? 'a withheld number' : answer.number;
  const offered = answer.offered ?? 0;
  const what = answer.outcome === 'ringing'
      ? (offered === 0 ? 'ringing: nobody screens calls' : 'ringing: not screened')
      : OUTCOMES[answer.outcome] ?? String(answer.outcome);
  const lines = offered > 0 ? ` (offered to ${offered} open line${offered === 1 ? '' : 's'})` : '';
  return `Call ${answer.id} from ${who}: ${what}${lines}`;
}

async function refreshCalls() {
  const body = $('#call-log tbody');
  try {
    const answer = await api('/api/call/log');
    if (!changed(body, answer)) return;
    // Newest first.
    const calls = [...(answer.calls ?? [])].reverse();
    body.replaceChildren(...calls.map((call) => {
      const row = document.createElement('tr');
      row.appendChild(item('td', (call.time ?? '').replace('T', ' ')));
      row.appendChild(item('td', call.direction ?? ''));
      row.appendChild(item('td', call.withheld ? 'withheld' : call.number ?? ''));
      row.appendChild(item('td', call.called_party ?? ''));
      row.appendChild(item('td', OUTCOMES[call.outcome] ?? call.outcome ?? ''));
      return row;
    }));
    if (calls.length === 0) body.replaceChildren(wholeRow('no calls', 5));
  } catch (error) {
    delete body.dataset.shown;
    body.replaceChildren(wholeRow(failure(error), 5, 'error'));
  }
}

function setUpCalls() {
  const number = $('#call-number');
  const withheld = $('#call-withheld');
  withheld.addEventListener('change', () => {
    number.disabled = withheld.checked;
    number.required = !withheld.checked;
  });
  $('#call-form').addEventListener('submit', async (event) => {
    event.preventDefault();
    const result = $('#call-result');
    say(result, 'ringing…');
    try {
      const body = withheld.checked ? { withheld: true } : { number: number.value.trim() };
      say(result, describeRing(await api('/api/call/incoming', { body })));
    } catch (error) {
      say(result, failure(error), true);
    }
    refreshCalls();
  });
  $('#calls-refresh').addEventListener('click', refreshCalls);
}

// ---- contacts

const CONTACT_FIELDS = ['first_name', 'last_name', 'home', 'home2', 'business', 'business2', 'assistant', 'email1'];

function editContact(contact) {
  const form = $('#contact-form');
  $('#contact-id').value = contact ? contact.id : '';
  for (const field of CONTACT_FIELDS) form.elements[field].value = contact?.[field] ?? '';
  $('#contact-form-title').textContent = contact ? `Edit ${contact.name}` : 'New contact';
  $('#contact-save').textContent = contact ? 'Save' : 'Add';
  $('#contact-cancel').hidden = !contact;
  if (contact) form.elements.first_name.focus();
}

async function refreshContacts() {
  const body = $('#contacts tbody');
  try {
    const answer = await api('/api/contacts');
    body.replaceChildren(...(answer.contacts ?? []).map((contact) => {
      const row = document.createElement('tr');
      row.appendChild(item('td', contact.name));
      row.appendChild(item('td', [contact.home, contact.home2].filter(Boolean).join(', ')));
      row.appendChild(item('td', [contact.business, contact.business2].filter(Boolean).join(', ')));
      row.appendChild(item('td', contact.assistant ?? ''));
      row.appendChild(item('td', contact.email1 ?? ''));
      const actions = document.createElement('td');
      const edit = item('button', 'Edit');
      edit.type = 'button';
      edit.setAttribute('aria-label', `Edit ${contact.name}`);
      edit.addEventListener('click', () => editContact(contact));
      const remove = item('button', 'Remove');
      remove.type = 'button';
      remove.setAttribute('aria-label', `Remove ${contact.name}`);
      remove.addEventListener('click', async () => {
        try {
          await api(`/api/contacts/${contact.id}`, { method: 'DELETE' });
          say($('#contact-result'), `removed ${contact.name}`);
        } catch (error) {
          say($('#contact-result'), failure(error), true);
        }
        refreshContacts();
      });
      actions.append(edit, ' ', remove);
      row.appendChild(actions);
      return row;
    }));
  } catch (error) {
    body.replaceChildren(wholeRow(failure(error), 6, 'error'));
  }
}

function setUpContacts() {
  const form = $('#contact-form');
  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    const id = $('#contact-id').value;
    const fields = {};
    for (const field of CONTACT_FIELDS) fields[field] = form.elements[field].value;
    try {
      const contact = await api(id ? `/api/contacts/${id}` : '/api/contacts', { method: id ? 'PUT' : 'POST', body: fields });
      say($('#contact-result'), `${id ? 'saved' : 'added'} ${contact.name}`);
      editContact(null);
    } catch (error) {
      say($('#contact-result'), failure(error), true);
    }
    refreshContacts();
  });
  $('#contact-cancel').addEventListener('click', () => editContact(null));
}

// ---- registry (read only)

// Only the key opened last is shown: an earlier answer that comes later is dropped.
let keyOpenings = 0;
async function openKey(key) {
  const result = $('#registry-result');
  const opening = ++keyOpenings;
  $('#registry-key').value = key;
  try {
    const answer = await api(`/api/registry?key=${encodeURIComponent(key)}`);
    if (opening !== keyOpenings) return;
    say(result, answer.key);
    $('#registry-subkeys').replaceChildren(...answer.subkeys.map((name) => {
      const li = document.createElement('li');
      const link = item('button', name, 'link');
      link.type = 'button';
      link.addEventListener('click', () => openKey(`${answer.key}\\${name}`));
      li.appendChild(link);
      return li;
    }));
    $('#registry-values tbody').replaceChildren(...answer.values.map((value) => {
      const row = document.createElement('tr');
      const shownName = value.name === '' ? '(default)' : value.name;
      row.appendChild(item('td', shownName));
      row.appendChild(item('td', value.type));
      row.appendChild(item('td', Array.isArray(value.data) ? value.data.join(' | ') : String(value.data)));
      const edit = item('button', 'Edit', 'small');
      edit.type = 'button';
      edit.setAttribute('aria-label', `Edit ${shownName}`);
      edit.addEventListener('click', () => editValue(value));
      const cell = document.createElement('td');
      cell.appendChild(edit);
      row.appendChild(cell);
      return row;
    }));
  } catch (error) {
    if (opening !== keyOpenings) return;
    say(result, failure(error), true);
  }
}

// Fills the form with a listed value, as it is, for a change.
function editValue(value) {
  $('#registry-name').value = value.name;
  $('#registry-type').value = value.type;
  $('#registry-data').value = Array.isArray(value.data) ? value.data.join('\n') : String(value.data);
  $('#registry-data').focus();
}

// The form's data in the form the API takes for `type`, or an Error saying what is wrong.
function valueData(type, text) {
  if (type === 'REG_DWORD') {
    const number = /^\s*0x[0-9a-f]+\s*$/i.test(text) ? parseInt(text, 16) : /^\s*\d+\s*$/.test(text) ? Number(text) : NaN;
    if (!Number.isSafeInteger(number) || number > 0xFFFFFFFF) {
      return new Error('a REG_DWORD is a number from 0 to 4294967295 (or 0x0 to 0xffffffff)');
    }
    return number;
  }
  if (type === 'REG_MULTI_SZ') return text === '' ? [] : text.split('\n');
  return text;
}

async function setValue() {
  const result = $('#registry-set-result');
  const key = $('#registry-key').value.trim();
  const type = $('#registry-type').value;
  const data = valueData(type, $('#registry-data').value);
  if (data instanceof Error) {
    say(result, data.message, true);
    return;
  }
  try {
    const answer = await api('/api/registry', { body: { key, name: $('#registry-name').value, type, data } });
    say(result, `set ${answer.name === '' ? '(default)' : answer.name} in ${answer.key}`);
    await openKey(answer.key);
  } catch (error) {
    say(result, failure(error), true);
  }
}

function setUpRegistry() {
  $('#registry-set').addEventListener('submit', (event) => {
    event.preventDefault();
    setValue();
  });
  $('#registry-form').addEventListener('submit', (event) => {
    event.preventDefault();
    openKey($('#registry-key').value.trim());
  });
  $('#registry-up').addEventListener('click', () => {
    const key = $('#registry-key').value.trim();
    const cut = key.lastIndexOf('\\');
    if (cut > 0) openKey(key.slice(0, cut));
  });
}

// ---- log

// The log opens at its newest lines and follows new ones, unless a person scrolled up to read.
async function refreshLog() {
  const log = $('#log');
  const following = log.scrollTop + log.clientHeight >= log.scrollHeight - 4;
  let text;
  try {
    text = await api('/api/log?tail=200');
  } catch (error) {
    text = failure(error);
  }
  if (log.textContent === text) return;
  log.textContent = text;
  if (following) log.scrollTop = log.scrollHeight;
}

// The open panel follows the device on its own while the page is in view; one refresh at a time.
const FOLLOW_INTERVAL_MS = 2000;
const FOLLOWED = { 'tab-sms': refreshMessages, 'tab-calls': refreshCalls, 'tab-log': refreshLog };
let openTab = null;

function followOpenPanel() {
  setTimeout(async () => {
    const refresh = FOLLOWED[openTab];
    if (refresh && !document.hidden) await refresh();
    followOpenPanel();
  }, FOLLOW_INTERVAL_MS);
}

export function setUpPanels() {
  setUpSms();
  setUpCalls();
  setUpContacts();
  setUpRegistry();
  $('#log-refresh').addEventListener('click', refreshLog);
  openTab = document.querySelector('#tabs [role=tab][aria-selected=true]')?.id ?? null;
  followOpenPanel();
  setUpTabs((tab) => {
    openTab = tab;
    if (tab === 'tab-sms') refreshMessages();
    if (tab === 'tab-calls') refreshCalls();
    if (tab === 'tab-contacts') refreshContacts();
    if (tab === 'tab-registry') openKey($('#registry-key').value.trim());
    if (tab === 'tab-log') refreshLog();
  });
  refreshMessages();
}
