/* Configure-time check of the librdkafka build the program links. */
#include <librdkafka/rdkafka.h>
#include <stdio.h>
#include <string.h>

int main(void) {
  char features[512];
  size_t size = sizeof features;
  rd_kafka_conf_t* conf = rd_kafka_conf_new();
  /* builtin.features is a comma-separated list of compiled-in features; failing to read it exits
     2. */
  if (rd_kafka_conf_get(conf, "builtin.features", features, &size) != RD_KAFKA_CONF_OK) return 2;
  rd_kafka_conf_destroy(conf);
  printf("%s;%s", rd_kafka_version_str(), features);
  int v = rd_kafka_version();
  /* The top 16 bits of rd_kafka_version hold the major and minor numbers; any other pair exits 3. */
  if ((v >> 16) != 0x020a) return 3;
  const char* needed[] = {"ssl", "sasl_plain", "sasl_scram", "gzip", "snappy", "lz4", "zstd"};
  for (size_t i = 0; i < sizeof needed / sizeof *needed; ++i) {
    char padded[540];
    char wanted[32];
    /* Wrapping both the list and the wanted name in commas matches whole entries only, so "sasl"
       would not match inside "sasl_plain"; a missing feature exits 4. */
    snprintf(padded, sizeof padded, ",%s,", features);
    snprintf(wanted, sizeof wanted, ",%s,", needed[i]);
    if (!strstr(padded, wanted)) return 4;
  }
  return 0;
}
