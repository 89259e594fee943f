import { clsx, type ClassValue } from "clsx";
import { twMerge } from "tailwind-merge";

/** Joins class names (conditional ones too); of two conflicting utilities the later one wins. */
export function joinClasses(...inputs: ClassValue[]): string {
  return twMerge(clsx(inputs));
}
