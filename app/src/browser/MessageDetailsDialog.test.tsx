// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import type { KafkaMessage } from "../bridge/types";
import { msg } from "../testing/messages";
import { MessageDetailsDialog } from "./MessageDetailsDialog";

const message: KafkaMessage = {
  ...msg(42),
  key: '{"user":7}',
  value: '{"id":9007199254740993,"é":1.50}',
  valueFormat: "json",
  headers: [
    { key: "trace", value: "abc" },
    { key: "flag", value: "true" },
    { key: "n", value: "1234" },
    { key: "bin", value: "//4=" },
  ],
};

function clickTab(name: RegExp) {
  const tab = screen.getByRole("tab", { name });
  fireEvent.click(tab);
}

describe("MessageDetailsDialog", () => {
  afterEach(cleanup);

  it("shows the value exactly, the JSON key pretty-printed and each header value as the record carries it", () => {
    render(<MessageDetailsDialog message={message} onClose={() => {}} />);
    expect(screen.getByTestId("details-value").textContent).toBe('{\n  "id": 9007199254740993,\n  "é": 1.50\n}');
    clickTab(/^Key$/);
    expect(screen.getByTestId("details-key").textContent).toBe('{\n  "user": 7\n}');
    clickTab(/Headers \(4\)/);
    const cells = [...screen.getByTestId("details-headers").querySelectorAll("tbody td")].map((td) => td.textContent);
    expect(cells).toEqual(["trace", "abc", "flag", "true", "n", "1234", "bin", "//4="]);
  });

  it("returns to the value tab for another message and counts the value size in UTF-8 bytes", () => {
    const { rerender } = render(<MessageDetailsDialog message={message} onClose={() => {}} />);
    clickTab(/Metadata/);
    expect(screen.getByTestId("details-metadata").textContent).toContain(`${new TextEncoder().encode(message.value).length} bytes`);
    const other = { ...msg(43), value: "aé!" };
    rerender(<MessageDetailsDialog message={other} onClose={() => {}} />);
    expect(screen.getByRole("tab", { name: "Value" }).getAttribute("aria-selected")).toBe("true");
    clickTab(/^Key$/);
    expect(screen.getByText("No key")).toBeTruthy();
    clickTab(/Metadata/);
    expect(screen.getByTestId("details-metadata").textContent).toContain("4 bytes");
  });

  it("copies the value and the whole record in received order, and closes through onClose", async () => {
    const writeText = vi.fn((_text: string) => Promise.resolve());
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    const onClose = vi.fn();
    const truncated = { ...message, valueTruncated: true, valueOriginalSize: 20000 };
    render(<MessageDetailsDialog message={truncated} onClose={onClose} />);
    fireEvent.click(screen.getByText("Copy Value"));
    fireEvent.click(screen.getByText("Copy All"));
    expect(writeText).toHaveBeenNthCalledWith(1, truncated.value);
    expect(Object.keys(JSON.parse(writeText.mock.calls[1][0]))).toEqual(Object.keys(truncated));
    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    await vi.waitFor(() => expect(onClose).toHaveBeenCalled());
  });
});
