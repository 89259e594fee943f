// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useClusterStore } from "../stores/clusterStore";
import { cluster, fakeBridge } from "../connection/testBridge";
import { ClusterDialog } from "./ClusterDialog";

const edited = cluster("c1", {
  name: "Secure",
  authMethod: "SASL_SCRAM_256",
  authConfig: { type: "Sasl", username: "alice" },
  hasStoredCredential: true,
});

describe("ClusterDialog", () => {
  const onClose = vi.fn();
  const onSaved = vi.fn();
  beforeEach(() => {
    useClusterStore.setState({ clusters: [edited], connectionStates: {} });
    onClose.mockReset();
    onSaved.mockReset();
  });
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
  });

  it("enables its buttons only with a name and servers", () => {
    render(<ClusterDialog open cluster={null} onClose={onClose} onSaved={onSaved} />);
    expect(screen.getByText("Add Kafka Cluster")).toBeTruthy();
    const save = screen.getByTestId("cluster-save") as HTMLButtonElement;
    const test = screen.getByTestId("test-connection") as HTMLButtonElement;
    expect([save.disabled, test.disabled]).toEqual([true, true]);
    fireEvent.change(screen.getByTestId("cluster-servers"), { target: { value: "h:1" } });
    expect([save.disabled, test.disabled]).toEqual([true, false]);
    fireEvent.change(screen.getByTestId("cluster-name"), { target: { value: "X" } });
    expect(save.disabled).toBe(false);
  });

  it("shows a stored password until \"Change\", then stores the new one on save", async () => {
    const bridge = fakeBridge({
      kafka_save_cluster: () => ({ success: true, clusterId: "c1" }),
      store_credential: () => null,
    });
    render(<ClusterDialog open cluster={edited} onClose={onClose} onSaved={onSaved} />);
    expect(screen.getByText("Edit Cluster")).toBeTruthy();
    expect(screen.getByTestId("stored-password").textContent).toContain("Password stored securely");
    expect(screen.queryByTestId("cluster-password")).toBeNull();

    fireEvent.click(screen.getByTestId("change-password"));
    fireEvent.change(screen.getByTestId("cluster-password"), { target: { value: "new-pw" } });
    fireEvent.click(screen.getByTestId("save-password"));
    await act(async () => fireEvent.click(screen.getByTestId("cluster-save")));
    expect(bridge.argsOf("store_credential")).toEqual([{ serviceKey: "kafka:sasl:c1", account: "alice@127.0.0.1:9092", secret: "new-pw" }]);
    expect(onSaved).toHaveBeenCalledTimes(1);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["a locked keyring", "the stored password could not be read: the keyring is locked", "the keyring is locked"],
    ["no secret service", "The desktop's secret service is not available: x", "The desktop's secret service is not available: x"],
  ])("says a stored password could not be read (%s) and takes a new one", async (_, error, reason) => {
    const unreadable = { ...edited, storedCredentialError: error };
    useClusterStore.setState({ clusters: [unreadable], connectionStates: {} });
    const bridge = fakeBridge({
      kafka_save_cluster: () => ({ success: true, clusterId: "c1" }),
      store_credential: () => null,
    });
    render(<ClusterDialog open cluster={unreadable} onClose={onClose} onSaved={onSaved} />);
    expect(screen.queryByTestId("stored-password")).toBeNull();
    expect(screen.getByTestId("unreadable-password").textContent).toBe(`The stored password could not be read${reason}`);

    fireEvent.change(screen.getByTestId("cluster-password"), { target: { value: "new-pw" } });
    fireEvent.click(screen.getByTestId("save-password"));
    await act(async () => fireEvent.click(screen.getByTestId("cluster-save")));
    expect(bridge.argsOf("store_credential")).toEqual([{ serviceKey: "kafka:sasl:c1", account: "alice@127.0.0.1:9092", secret: "new-pw" }]);
    expect(useClusterStore.getState().clusters[0]).toMatchObject({ hasStoredCredential: true, storedCredentialError: undefined });
  });

  it("keeps the dialog open with the save error", async () => {
    fakeBridge({ kafka_save_cluster: () => Promise.reject({ code: "CONFIG_ERROR", message: "disk full" }) });
    render(<ClusterDialog open cluster={edited} onClose={onClose} onSaved={onSaved} />);
    await act(async () => fireEvent.click(screen.getByTestId("cluster-save")));
    expect(screen.getByTestId("save-error").textContent).toBe("disk full");
    expect(onClose).not.toHaveBeenCalled();
  });
});
