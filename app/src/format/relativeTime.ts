// Relative times of the query-file and alert lists, and the German date forms
// the page uses for exact times.

const pad = (n: number) => String(n).padStart(2, "0");

/** 16.12.2026, 14:03 in local time. */
export function germanDateTime(d: Date): string {
  return `${pad(d.getDate())}.${pad(d.getMonth() + 1)}.${d.getFullYear()}, ${pad(d.getHours())}:${pad(d.getMinutes())}`;
}

/** 16.12.2026, 14:03:05 in local time. */
export function germanDateTimeSeconds(d: Date): string {
  return `${germanDateTime(d)}:${pad(d.getSeconds())}`;
}

/** The web view's default short date. */
export function shortDate(d: Date): string {
  return d.toLocaleDateString();
}

/**
 * "just now", "<m>m ago", "<h>h ago", "<d>d ago" for the last seven days, else
 * the date in the caller's far form. A time that does not read as a date is
 * shown as given.
 */
export function relativeTime(time: string, now: number, far: (d: Date) => string): string {
  const d = new Date(time);
  const at = d.getTime();
  if (Number.isNaN(at)) return time;
  const minutes = Math.floor((now - at) / 60000);
  const hours = Math.floor(minutes / 60);
  const days = Math.floor(hours / 24);
  if (minutes < 1) return "just now";
  if (minutes < 60) return `${minutes}m ago`;
  if (hours < 24) return `${hours}h ago`;
  if (days < 7) return `${days}d ago`;
  return far(d);
}
