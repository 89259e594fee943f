import * as React from "react";
import { joinClasses } from "./joinClasses";
import { fieldClasses } from "./input";

export function Textarea({ className, ...props }: React.ComponentProps<"textarea">) {
  return (
    <textarea
      data-slot="textarea"
      className={joinClasses(fieldClasses, "field-sizing-content flex min-h-16 py-2", className)}
      {...props}
    />
  );
}
