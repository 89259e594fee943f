// Humanised texts for configuration values measured in time or size. Values
// are texts as the cluster answers them; 64-bit maxima must survive exactly,
// so integers are handled as BigInt and the "unlimited" maximum is matched as text.

export type ConfigUnit = "ms" | "bytes";

/** Long.MAX_VALUE, which the cluster uses for "no limit". */
export const LONG_MAX_TEXT = "9223372036854775807";

const DECIMAL = /^-?\d+(\.\d+)?$/;

type Unit = [label: string, size: bigint];

const DURATION_UNITS: Unit[] = [
  ["d", 86_400_000n],
  ["h", 3_600_000n],
  ["min", 60_000n],
  ["s", 1_000n],
  ["ms", 1n],
];

const BYTE_UNITS: Unit[] = [
  [" TB", 1024n ** 4n],
  [" GB", 1024n ** 3n],
  [" MB", 1024n ** 2n],
  [" KB", 1024n],
];

function isNumberText(text: string): boolean {
  return DECIMAL.test(text);
}

/** The value as an exact integer, or null for fractions. */
function exactInteger(text: string): bigint | null {
  if (/^-?\d+$/.test(text)) return BigInt(text);
  const n = Number(text);
  return Number.isInteger(n) ? BigInt(n) : null;
}

function largestUnit(abs: bigint, units: Unit[]): string | null {
  for (const [label, size] of units) {
    if (abs >= size && abs % size === 0n) return `${abs / size}${label}`;
  }
  return null;
}

function humanise(value: string | number, units: Unit[], zero: string, fallbackSuffix: string): string {
  const text = String(value).trim();
  if (text === LONG_MAX_TEXT || text === "-1") return "unlimited";
  if (!isNumberText(text)) return text;
  const whole = exactInteger(text);
  if (whole === null) return `${text}${fallbackSuffix}`;
  if (whole === 0n) return zero;
  const sign = whole < 0n ? "-" : "";
  const abs = whole < 0n ? -whole : whole;
  return sign + (largestUnit(abs, units) ?? `${abs}${fallbackSuffix}`);
}

/** A duration in milliseconds: "7d", "30min", "250ms", "unlimited". */
export function formatDuration(ms: string | number): string {
  return humanise(ms, DURATION_UNITS, "0ms", "ms");
}

/** A size in bytes: "1 GB", "1048588 bytes", "unlimited". */
export function formatBytes(bytes: string | number): string {
  return humanise(bytes, BYTE_UNITS, "0 bytes", " bytes");
}

/** The humanised text of a setting's value, or null when it has none. */
export function formatConfigValue(value: string, unit?: string | null): string | null {
  if (!unit || !isNumberText(value)) return null;
  if (unit === "ms") return formatDuration(value);
  if (unit === "bytes") return formatBytes(value);
  return null;
}
