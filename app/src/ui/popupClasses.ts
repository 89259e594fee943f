// Shared looks of the pop-up parts: fade and zoom, sliding in from the side they open on.
export const popupMotion =
  "transition-[opacity,scale,translate] duration-150 ease-out origin-[var(--transform-origin)] " +
  "data-starting-style:opacity-0 data-starting-style:scale-95 data-ending-style:opacity-0 data-ending-style:scale-95 " +
  "data-[side=bottom]:data-starting-style:-translate-y-2 data-[side=top]:data-starting-style:translate-y-2 " +
  "data-[side=left]:data-starting-style:translate-x-2 data-[side=right]:data-starting-style:-translate-x-2";

// Texts in dialogs and tooltips (error texts above all) wrap at spaces and break
// only a token too long for the line, also where a caller asked for breaks anywhere.
export const wrapText =
  "[overflow-wrap:anywhere] [&_.break-all]:[word-break:normal] [&_.break-all]:[overflow-wrap:anywhere]";

export const overlayClasses =
  "fixed inset-0 z-50 bg-black/50 transition-opacity duration-150 data-starting-style:opacity-0 data-ending-style:opacity-0";

export const modalPanelClasses =
  wrapText +
  " fixed top-1/2 left-1/2 z-50 grid w-full max-w-[calc(100%-2rem)] -translate-x-1/2 -translate-y-1/2 gap-4 rounded-lg border bg-background p-6 shadow-lg outline-none sm:max-w-lg " +
  "transition-[opacity,scale] duration-150 data-starting-style:scale-95 data-starting-style:opacity-0 data-ending-style:scale-95 data-ending-style:opacity-0";
