// Creates or deletes many topics in batched Admin requests, through the Kafka
// client jars the test broker runs from (a small Java program, run from source).
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { homedir, tmpdir } from "node:os";
import { join } from "node:path";

const JARS = join(process.env.ORVANE_CACHE ?? join(homedir(), ".cache/orvane"), "kafka-4.3.1", "*");

const SOURCE = `
import java.util.*;
import java.util.stream.*;
import org.apache.kafka.clients.admin.*;

public class ManyTopics {
  public static void main(String[] a) throws Exception {
    Properties p = new Properties();
    p.put("bootstrap.servers", a[1]);
    p.put("default.api.timeout.ms", "600000");
    p.put("request.timeout.ms", "600000");
    try (Admin admin = Admin.create(p)) {
      if (a[0].equals("create")) {
        int n = Integer.parseInt(a[3]);
        // The controller takes at most 10,000 partitions per request.
        for (int from = 0; from < n; from += 5000) {
          List<NewTopic> topics = IntStream.range(from, Math.min(n, from + 5000))
            .mapToObj(i -> new NewTopic(String.format("%s%05d", a[2], i), 1, (short) 1)).collect(Collectors.toList());
          for (var f : admin.createTopics(topics).values().values()) {
            try { f.get(); } catch (Exception e) {
              if (!(e.getCause() instanceof org.apache.kafka.common.errors.TopicExistsException)) throw e;
            }
          }
        }
      } else {
        Set<String> names = admin.listTopics().names().get().stream().filter(t -> t.startsWith(a[2])).collect(Collectors.toSet());
        for (var f : admin.deleteTopics(names).topicNameValues().values()) {
          try { f.get(); } catch (Exception e) {
            // Already on its way out.
            if (!(e.getCause() instanceof org.apache.kafka.common.errors.UnknownTopicOrPartitionException)) throw e;
          }
        }
      }
    }
  }
}
`;

function run(args) {
  const dir = mkdtempSync(join(tmpdir(), "orvane-topics-"));
  try {
    const file = join(dir, "ManyTopics.java");
    writeFileSync(file, SOURCE);
    const r = spawnSync("java", ["-cp", JARS, file, ...args], { encoding: "utf8", timeout: 900000 });
    if (r.status !== 0) throw new Error(`topics ${args[0]}: ${r.stderr || r.error?.message}`);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** Creates `count` one-partition topics named prefix + a five-digit number; existing ones are kept. */
export const createTopics = (bootstrap, prefix, count) => run(["create", bootstrap, prefix, String(count)]);

/** Deletes every topic whose name starts with `prefix`. */
export const deleteTopics = (bootstrap, prefix) => run(["delete", bootstrap, prefix]);
