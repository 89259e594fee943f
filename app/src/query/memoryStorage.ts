/** An in-memory stand-in for the web view's local storage, for tests. */
export class MemoryStorage implements Storage {
  private data = new Map<string, string>();
  /** When set, writes that would hold more characters than this fail as a full storage does. */
  quota: number | undefined;
  writes: string[] = [];

  get length(): number {
    return this.data.size;
  }

  clear(): void {
    this.data.clear();
  }

  getItem(key: string): string | null {
    return this.data.get(key) ?? null;
  }

  key(index: number): string | null {
    return [...this.data.keys()][index] ?? null;
  }

  removeItem(key: string): void {
    this.data.delete(key);
  }

  setItem(key: string, value: string): void {
    if (this.quota !== undefined) {
      let size = value.length;
      for (const [k, v] of this.data) if (k !== key) size += v.length;
      if (size > this.quota) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    }
    this.writes.push(key);
    this.data.set(key, String(value));
  }
}

export function installMemoryStorage(): MemoryStorage {
  const storage = new MemoryStorage();
  Object.defineProperty(globalThis, "localStorage", { value: storage, configurable: true, writable: true });
  return storage;
}
