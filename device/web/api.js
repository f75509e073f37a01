// The daemon's JSON API, as the handheld tool calls it.

export class ApiError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
  // The endpoint is not there: this device's daemon does not offer it.
  get missing() {
    return this.status === 404 && /^no such endpoint/.test(this.message);
  }
}

export async function api(path, { method, body } = {}) {
  const init = { method: method ?? (body === undefined ? 'GET' : 'POST'), headers: {} };
  if (body !== undefined) {
    init.body = JSON.stringify(body);
    init.headers['Content-Type'] = 'application/json';
  }
  let response;
  try {
    response = await fetch(path, init);
  } catch (error) {
    throw new ApiError(0, 'the device does not answer (is it running?)');
  }
  const text = await response.text();
  let json = null;
  try {
    json = text ? JSON.parse(text) : null;
  } catch {
    json = null;
  }
  if (!response.ok) {
    throw new ApiError(response.status, json?.error ?? `${response.status} ${response.statusText}`);
  }
  return json ?? text;
}

// What an event did: each program it started, by name, process id and command line, and whether it
// still runs (a program that waits before it acts, as a lock on wake-up does, is still running);
// null when nothing is registered for it.
export function describeStarted(answer) {
  const started = answer?.started ?? [];
  if (started.length === 0) return null;
  return 'started ' + started.map((p) => {
    const line = p.command_line ? ` "${p.command_line}"` : '';
    const state = p.exit_code == null ? 'still running' : `exit ${p.exit_code}`;
    return `${p.program} [pid ${p.pid}]${line}, ${state}`;
  }).join('; ');
}

export const NOT_AVAILABLE = 'not available on this device';
