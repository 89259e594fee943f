// One width per column of the message list, shared by the heading line and
// every row, so that a column reads straight down whatever each row holds.
import { isKnownBuiltin, type BuiltinColumnId, type ColumnEntry } from "./columnLayout";

/** The chevron in front of each row, and the empty heading above it. */
export const CHEVRON_WIDTH = 12;
export const COLUMN_GAP = 12;
/** Padding at each side of the heading line and of each row. */
export const LINE_PADDING = 12;
/** The least the value column keeps: its heading holds the "Configure columns" button. */
export const VALUE_MIN_WIDTH = 160;
export const VIRTUAL_COLUMN_WIDTH = 120;

// Boxes for the usual content in the 12-pixel fixed-width font: "@" and 10
// digits, "P" and 4 digits, and the widest badge pair (TRUNCATED or TOMBSTONE
// with a header count). Longer content is cut.
const builtinWidths: Record<Exclude<BuiltinColumnId, "value">, number> = {
  timestamp: 85,
  offset: 84,
  partition: 40,
  key: 120,
  badges: 128,
};

/** The column's width in pixels, or null for the value column, which takes the rest. */
export function columnWidth(entry: ColumnEntry): number | null {
  // A built-in column of another version, were it ever drawn, gets a virtual column's box.
  if (entry.kind === "virtual" || !isKnownBuiltin(entry.columnId)) return VIRTUAL_COLUMN_WIDTH;
  return entry.columnId === "value" ? null : builtinWidths[entry.columnId];
}

export interface ColumnGrid {
  /** The CSS grid tracks: the chevron, one per column, and a filler when no column takes the rest. */
  template: string;
  /** True when the last track is a filler without a column (the value column is hidden). */
  filler: boolean;
  /** The narrowest the line can be before its columns would be squeezed. */
  minWidth: number;
}

export function columnGrid(columns: ColumnEntry[]): ColumnGrid {
  const rest = `minmax(${VALUE_MIN_WIDTH}px, 1fr)`;
  const tracks = [`${CHEVRON_WIDTH}px`];
  let width = CHEVRON_WIDTH;
  for (const c of columns) {
    const w = columnWidth(c);
    tracks.push(w === null ? rest : `${w}px`);
    width += w ?? VALUE_MIN_WIDTH;
  }
  const filler = !columns.some((c) => columnWidth(c) === null);
  if (filler) {
    tracks.push(rest);
    width += VALUE_MIN_WIDTH;
  }
  return { template: tracks.join(" "), filler, minWidth: width + COLUMN_GAP * (tracks.length - 1) + 2 * LINE_PADDING };
}
