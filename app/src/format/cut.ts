/** The first `n` characters and "..." when the text is longer. */
export function cut(text: string, n: number): string {
  return text.length > n ? `${text.slice(0, n)}...` : text;
}
