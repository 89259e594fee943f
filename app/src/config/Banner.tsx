import type { ComponentProps } from "react";
import { joinClasses } from "../ui";

const tones = {
  error: "border-destructive/50 bg-destructive/10 text-destructive",
  success: "border-green-600/50 bg-green-600/10 text-green-700 dark:text-green-400",
  warning: "border-yellow-500/50 bg-yellow-500/10",
};

/** A boxed one-line message: the views' error, success and warning texts. */
export function Banner({ tone, className, ...props }: ComponentProps<"div"> & { tone: keyof typeof tones }) {
  // A long topic name in the text wraps inside the box rather than running past the window.
  return <div className={joinClasses("rounded-md border p-3 text-sm [overflow-wrap:anywhere]", tones[tone], className)} {...props} />;
}
