import { describe, expect, it } from "vitest";
import { codeSpan, runningGlyphHover } from "./hoverText";

describe("hover texts from the file", () => {
  it.each([
    ["orders", "`orders`"],
    ["<img src=x onerror=alert(1)>", "`<img src=x onerror=alert(1)>`"],
    ["a`b", "``a`b``"],
    ["`x``", "``` `x`` ```"],
  ])("%s stays one code span: %s", (topic, span) => {
    expect(codeSpan(topic)).toBe(span);
  });

  it("is untrusted markdown without HTML", () => {
    expect(runningGlyphHover("<b>t</b>")).toEqual({ value: "**Consumer active** on `<b>t</b>`", isTrusted: false, supportHtml: false });
  });
});
