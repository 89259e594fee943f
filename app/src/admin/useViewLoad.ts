import { useCallback, useEffect, useRef, useState } from "react";
import { rejectionText } from "../bridge/rejection";

/**
 * A view's one load: runs while connected, again on `load`, and keeps only the
 * newest request's outcome, so a late answer never overwrites a newer one.
 * Disconnected, the view drops what it had.
 */
export function useViewLoad<T>(fetch: () => Promise<T>, isConnected: boolean, failureText: (e: unknown) => string = rejectionText) {
  const [data, setData] = useState<T | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const request = useRef(0);

  const load = useCallback(async () => {
    const mine = ++request.current;
    setLoading(true);
    setError(null);
    try {
      const answer = await fetch();
      if (mine === request.current) setData(answer);
    } catch (e) {
      if (mine === request.current) setError(failureText(e));
    } finally {
      if (mine === request.current) setLoading(false);
    }
  }, [fetch, failureText]);

  useEffect(() => {
    if (isConnected) void load();
    else setData(null);
    return () => {
      request.current++;
    };
  }, [isConnected, load]);

  return { data, loading, error, load };
}
