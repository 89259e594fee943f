import { describe, expect, it } from "vitest";
import { compactJsonText, prettyJsonText } from "./jsonText";

describe("prettyJsonText", () => {
  it.each([
    ['{"id":9007199254740993}', '{\n  "id": 9007199254740993\n}'],
    ['{"price":1.50,"n":1e3,"neg":-0}', '{\n  "price": 1.50,\n  "n": 1e3,\n  "neg": -0\n}'],
    ["[1,[],{},[2]]", "[\n  1,\n  [],\n  {},\n  [\n    2\n  ]\n]"],
    ['{"s":"a,b:{c}\\"]"}', '{\n  "s": "a,b:{c}\\"]"\n}'],
    ['  { "a" :\n true , "b":null }  ', '{\n  "a": true,\n  "b": null\n}'],
    ["42", "42"],
    ['"x"', '"x"'],
    ['{"k":"\\\\"}', '{\n  "k": "\\\\"\n}'],
  ])("%s", (input, expected) => {
    expect(prettyJsonText(input)).toBe(expected);
  });

  it("answers null for text that is not JSON", () => {
    for (const bad of ["", "abc", "{", '{"a":1,}', "1 2"]) expect(prettyJsonText(bad)).toBeNull();
  });
});

describe("compactJsonText", () => {
  it("drops white space outside strings and keeps number tokens", () => {
    expect(compactJsonText('{\n  "a b": [ 9007199254740993 , 1.50 ],\n  "c": " x "\n}')).toBe('{"a b":[9007199254740993,1.50],"c":" x "}');
    // Escaped quotes and backslashes do not end a string early.
    expect(compactJsonText('{ "a\\" b" : "c \\\\" , "d" :[ 1 ,"\\\\\\" }" ] }')).toBe('{"a\\" b":"c \\\\","d":[1,"\\\\\\" }"]}');
  });
});
