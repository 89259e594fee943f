// Texts of one inline result entry.
const two = (n: number) => String(n).padStart(2, "0");

/** "14:03:07,042"; a timestamp that cannot be read is shown as it came. */
export function timeOfDay(timestamp: string): string {
  const t = new Date(timestamp);
  if (Number.isNaN(t.getTime())) return timestamp;
  return `${two(t.getHours())}:${two(t.getMinutes())}:${two(t.getSeconds())},${String(t.getMilliseconds()).padStart(3, "0")}`;
}
