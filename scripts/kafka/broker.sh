#!/usr/bin/env bash
# Orvane's test Kafka broker: Apache Kafka 4.3.1 in KRaft mode on 127.0.0.1.
#
#   broker.sh start [--nodes 1|3] [--dir DIR]   start; a no-op when DIR's broker already runs
#   broker.sh stop [--dir DIR]                  stop every node (TERM, then KILL after a bound)
#   broker.sh stop-node N [--dir DIR]           stop one node, keeping its data
#   broker.sh start-node N [--dir DIR]          start a node stopped with stop-node
#   broker.sh status [--dir DIR]                exit 0 when every node runs, 1 otherwise
#
# DIR defaults to ${ORVANE_BROKER_DIR:-/tmp/orvane-broker}. Each fresh start formats empty
# storage; the TLS files in DIR/tls are made once and reused. Jars come from Maven Central
# (pom.xml beside this script) into ${ORVANE_CACHE:-$HOME/.cache/orvane}/kafka-4.3.1.
# Progress goes to stderr; `start` prints only the env file's path on stdout.
#
# With --nodes 3, node 1 is broker+controller (the only KRaft voter) and nodes 2 and 3 are
# brokers only: stop node 2 or 3 to make partitions under-replicated, never node 1.
# Auto topic creation is off: tests create the topics they use.
#
# The env file, DIR/broker.env, has shell KEY=value lines (no quoting needed; the tests
# read it through ORVANE_BROKER_ENV). Address lists are comma-separated, in node order:
#   ORVANE_BROKER_NODES             1 or 3
#   ORVANE_BROKER_NODE_IDS          e.g. 1,2,3
#   ORVANE_BROKER_CONTROLLER_ID     node id of the KRaft controller (1)
#   ORVANE_BROKER_CLUSTER_ID        KRaft cluster id
#   ORVANE_BROKER_KAFKA_VERSION     4.3.1
#   ORVANE_BROKER_PLAINTEXT         bootstrap, no security
#   ORVANE_BROKER_SASL_PLAINTEXT    bootstrap, SASL PLAIN / SCRAM-SHA-256 / SCRAM-SHA-512
#   ORVANE_BROKER_SSL               bootstrap, TLS with a client certificate required
#   ORVANE_BROKER_SASL_SSL          bootstrap, SASL (same mechanisms) over TLS, no client cert
#   ORVANE_BROKER_CONTROLLER        the controller listener (not for clients)
#   ORVANE_BROKER_PLAIN_USER, ORVANE_BROKER_PLAIN_PASSWORD
#   ORVANE_BROKER_SCRAM256_USER, ORVANE_BROKER_SCRAM256_PASSWORD
#   ORVANE_BROKER_SCRAM512_USER, ORVANE_BROKER_SCRAM512_PASSWORD
#   ORVANE_BROKER_CA                CA certificate (PEM) that signed the broker and client certs
#   ORVANE_BROKER_CLIENT_CERT       client certificate (PEM)
#   ORVANE_BROKER_CLIENT_KEY        client private key (PEM, unencrypted)
#   ORVANE_BROKER_CLIENT_KEYSTORE   client key and certificate (PKCS12)
#   ORVANE_BROKER_TRUSTSTORE        CA truststore (PKCS12)
#   ORVANE_BROKER_STORE_PASSWORD    password of both PKCS12 files
#   ORVANE_BROKER_SCRIPT            this script, for stop-node / start-node
#   ORVANE_BROKER_DIR               DIR
# All credentials are fixed, test-only values.
set -euo pipefail

KAFKA_VERSION=4.3.1
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
SCRIPT="$HERE/$(basename "${BASH_SOURCE[0]}")"
CACHE="${ORVANE_CACHE:-$HOME/.cache/orvane}"
JARS="$CACHE/kafka-$KAFKA_VERSION"
HEAP="${ORVANE_BROKER_HEAP:-512m}"
START_TIMEOUT="${ORVANE_BROKER_START_TIMEOUT:-90}"
STOP_TIMEOUT="${ORVANE_BROKER_STOP_TIMEOUT:-30}"

PLAIN_USER=orvane-plain;        PLAIN_PASSWORD=orvane-plain-secret
SCRAM256_USER=orvane-scram256;  SCRAM256_PASSWORD=orvane-scram256-secret
SCRAM512_USER=orvane-scram512;  SCRAM512_PASSWORD=orvane-scram512-secret
STORE_PASSWORD=orvane-test-store
CONTROLLER_ID=1
CLIENT_LISTENERS=(PLAINTEXT SASL_PLAINTEXT SSL SASL_SSL)

log() { echo "broker: $*" >&2; }
die() { echo "broker: $*" >&2; exit 1; }

usage() {
  sed -n '2,8p' "$SCRIPT" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

# ---- arguments -------------------------------------------------------------
CMD="${1:-}"; [ -n "$CMD" ] || usage; shift
DIR="${ORVANE_BROKER_DIR:-/tmp/orvane-broker}"
NODES=1
NODES_GIVEN=0
NODE_ARG=""
while [ $# -gt 0 ]; do
  case "$1" in
    --nodes) NODES="${2:?--nodes needs 1 or 3}"; NODES_GIVEN=1; shift 2 ;;
    --nodes=*) NODES="${1#*=}"; NODES_GIVEN=1; shift ;;
    --dir) DIR="${2:?--dir needs a folder}"; shift 2 ;;
    --dir=*) DIR="${1#*=}"; shift ;;
    [0-9]*) NODE_ARG="$1"; shift ;;
    *) usage ;;
  esac
done
case "$NODES" in 1|3) ;; *) die "--nodes must be 1 or 3, not '$NODES'" ;; esac
# The env file is written unquoted, so keep paths plain.
case "$DIR" in *[[:space:]\'\"\\\$\`]*) die "the state folder must not contain spaces or quotes: $DIR" ;; esac
if [ "$CMD" = start ]; then
  mkdir -p "$DIR"
elif [ ! -d "$DIR" ]; then
  [ "$CMD" = stop ] && { log "nothing to stop in $DIR"; exit 0; }
  die "no broker was started in $DIR"
fi
DIR="$(cd "$DIR" && pwd)"
ENV_FILE="$DIR/broker.env"
CONF="$DIR/cluster.conf"
TLS="$DIR/tls"

# ---- helpers ---------------------------------------------------------------
node_dir() { echo "$DIR/node-$1"; }
node_pid_file() { echo "$(node_dir "$1")/pid"; }

# Prints the pid when node $1 runs; checks the command line so a recycled pid is never ours.
node_pid() {
  local f pid
  f="$(node_pid_file "$1")"
  [ -f "$f" ] || return 1
  pid="$(cat "$f")"
  [ -n "$pid" ] && [ -r "/proc/$pid/cmdline" ] || return 1
  tr '\0' ' ' <"/proc/$pid/cmdline" | grep -qF "kafka.Kafka $(node_dir "$1")/server.properties" || return 1
  echo "$pid"
}

node_ids() { seq 1 "$NODES"; }

port_busy() {
  if command -v ss >/dev/null 2>&1; then
    [ -n "$(ss -Hltn "sport = :$1" 2>/dev/null)" ]
  else
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
  fi
}

# Brokers started at the same time (the test run starts two) each pick ports
# before any of them binds: every pick is booked here for a while, under a lock.
PORT_BOOK="${TMPDIR:-/tmp}/orvane-broker-ports"

# True when a start on this machine booked the port in the last ten minutes.
port_booked() {
  [ -f "$PORT_BOOK" ] && awk -v p="$1" -v since="$(( $(date +%s) - 600 ))" \
    '$1 == p && $2 >= since { found = 1 } END { exit !found }' "$PORT_BOOK"
}

# Sets PORT to a free port below the kernel's ephemeral range, so that outgoing
# connections never hold it, and unlike any port picked or booked before.
PICKED=" "
PORT=""
pick_port() {
  local p tries=0 lock
  exec {lock}>>"$PORT_BOOK.lock"
  flock "$lock"
  while :; do
    p=$(( 20000 + RANDOM % 12000 ))
    tries=$((tries + 1))
    [ $tries -lt 500 ] || { exec {lock}>&-; die "no free port found"; }
    case "$PICKED" in *" $p "*) continue ;; esac
    port_busy "$p" && continue
    port_booked "$p" && continue
    PICKED="$PICKED$p "
    PORT="$p"
    echo "$p $(date +%s)" >>"$PORT_BOOK"
    # Old bookings go once the book grows.
    if [ "$(wc -l <"$PORT_BOOK")" -gt 2000 ]; then
      awk -v since="$(( $(date +%s) - 600 ))" '$2 >= since' "$PORT_BOOK" >"$PORT_BOOK.tmp" && mv "$PORT_BOOK.tmp" "$PORT_BOOK"
    fi
    exec {lock}>&-
    return
  done
}

# A zombie has exited: only its parent has yet to reap it.
alive() {
  [ -e "/proc/$1" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null
}

port_of() { local v="PORT_$1_$2"; echo "${!v}"; }

join_addresses() {
  local listener="$1" out="" n
  for n in $(node_ids); do out="$out${out:+,}127.0.0.1:$(port_of "$n" "$listener")"; done
  echo "$out"
}

need_tools() {
  local t
  for t in java openssl keytool kcat; do
    command -v "$t" >/dev/null 2>&1 || die "'$t' is missing (scripts/setup.sh installs it)"
  done
}

ensure_jars() {
  [ -f "$JARS/.done" ] && return
  command -v mvn >/dev/null 2>&1 || die "'mvn' is missing (scripts/setup.sh installs it)"
  log "fetching Kafka $KAFKA_VERSION jars into $JARS"
  mkdir -p "$CACHE"
  local tmp out
  tmp="$(mktemp -d "$CACHE/.kafka-jars.XXXXXX")"
  if ! out=$(mvn -B -q -Dstyle.color=never -f "$HERE/pom.xml" dependency:copy-dependencies \
      -DincludeScope=runtime -DoutputDirectory="$tmp" 2>&1); then
    echo "$out" >&2
    rm -rf "$tmp"; die "mvn could not fetch the Kafka jars"
  fi
  ls "$tmp"/kafka_2.13-"$KAFKA_VERSION".jar >/dev/null 2>&1 || { rm -rf "$tmp"; die "kafka_2.13-$KAFKA_VERSION.jar missing after mvn"; }
  touch "$tmp/.done"
  # Another start may have filled the cache meanwhile; theirs is as good as ours.
  if ! mv -T "$tmp" "$JARS" 2>/dev/null; then rm -rf "$tmp"; fi
  [ -f "$JARS/.done" ] || die "could not place the jars in $JARS"
}

ensure_tls() {
  [ -f "$TLS/.done" ] && return
  log "making the test CA and certificates in $TLS"
  rm -rf "$TLS"; mkdir -p "$TLS"
  (
    cd "$TLS"
    openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 3650 \
      -subj "/CN=Orvane Test CA" -addext "basicConstraints=critical,CA:TRUE" \
      -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
    openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr \
      -subj "/CN=localhost" 2>/dev/null
    printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\nkeyUsage=critical,digitalSignature,keyEncipherment\n' >server.ext
    openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -CAserial ca.srl \
      -out server.pem -days 3650 -extfile server.ext 2>/dev/null
    openssl req -newkey rsa:2048 -nodes -keyout client.key -out client.csr \
      -subj "/CN=orvane-test-client" 2>/dev/null
    printf 'extendedKeyUsage=clientAuth\nkeyUsage=critical,digitalSignature,keyEncipherment\n' >client.ext
    openssl x509 -req -in client.csr -CA ca.pem -CAkey ca.key -CAserial ca.srl \
      -out client.pem -days 3650 -extfile client.ext 2>/dev/null
    openssl pkcs12 -export -in server.pem -inkey server.key -certfile ca.pem -name broker \
      -out server.p12 -passout "pass:$STORE_PASSWORD"
    openssl pkcs12 -export -in client.pem -inkey client.key -certfile ca.pem -name client \
      -out client.p12 -passout "pass:$STORE_PASSWORD"
    # Java trusts only entries keytool marks as trusted certificates.
    keytool -importcert -noprompt -alias orvane-test-ca -file ca.pem -keystore truststore.p12 \
      -storetype PKCS12 -storepass "$STORE_PASSWORD" >/dev/null 2>&1
    rm -f server.csr client.csr server.ext client.ext
    chmod 600 ./*.key
  ) || die "could not make the TLS files"
  touch "$TLS/.done"
}

write_log_config() {
  cat >"$DIR/log4j2.properties" <<'EOF'
status = warn
appender.out.type = Console
appender.out.name = out
appender.out.layout.type = PatternLayout
appender.out.layout.pattern = [%d] %p %m (%c)%n
rootLogger.level = info
rootLogger.appenderRef.out.ref = out
logger.request.name = kafka.request.logger
logger.request.level = warn
EOF
}

write_node_properties() {
  local n="$1" nd listeners advertised roles rf jaas_plain jaas_scram l
  nd="$(node_dir "$n")"
  listeners=""; advertised=""
  for l in "${CLIENT_LISTENERS[@]}"; do
    listeners="$listeners${listeners:+,}$l://127.0.0.1:$(port_of "$n" "$l")"
  done
  advertised="$listeners"
  roles=broker
  if [ "$n" = "$CONTROLLER_ID" ]; then
    roles=broker,controller
    listeners="$listeners,CONTROLLER://127.0.0.1:$(port_of "$n" CONTROLLER)"
  fi
  # With three nodes the internal topics get three replicas, so stopping a broker never
  # takes the group or transaction coordinators away.
  rf="$NODES"
  jaas_plain="org.apache.kafka.common.security.plain.PlainLoginModule required user_$PLAIN_USER=\"$PLAIN_PASSWORD\";"
  jaas_scram="org.apache.kafka.common.security.scram.ScramLoginModule required;"
  cat >"$nd/server.properties" <<EOF
# Written by broker.sh; rewritten on every fresh start.
node.id=$n
process.roles=$roles
controller.quorum.voters=$CONTROLLER_ID@127.0.0.1:$(port_of "$CONTROLLER_ID" CONTROLLER)
controller.listener.names=CONTROLLER
listeners=$listeners
advertised.listeners=$advertised
listener.security.protocol.map=PLAINTEXT:PLAINTEXT,SASL_PLAINTEXT:SASL_PLAINTEXT,SSL:SSL,SASL_SSL:SASL_SSL,CONTROLLER:PLAINTEXT
inter.broker.listener.name=PLAINTEXT
log.dirs=$nd/data

auto.create.topics.enable=false
num.partitions=1
default.replication.factor=1
offsets.topic.replication.factor=$rf
transaction.state.log.replication.factor=$rf
transaction.state.log.min.isr=1
share.coordinator.state.topic.replication.factor=$rf
share.coordinator.state.topic.min.isr=1
group.initial.rebalance.delay.ms=0

sasl.enabled.mechanisms=PLAIN,SCRAM-SHA-256,SCRAM-SHA-512
listener.name.sasl_plaintext.plain.sasl.jaas.config=$jaas_plain
listener.name.sasl_plaintext.scram-sha-256.sasl.jaas.config=$jaas_scram
listener.name.sasl_plaintext.scram-sha-512.sasl.jaas.config=$jaas_scram
listener.name.sasl_ssl.plain.sasl.jaas.config=$jaas_plain
listener.name.sasl_ssl.scram-sha-256.sasl.jaas.config=$jaas_scram
listener.name.sasl_ssl.scram-sha-512.sasl.jaas.config=$jaas_scram

ssl.keystore.type=PKCS12
ssl.keystore.location=$TLS/server.p12
ssl.keystore.password=$STORE_PASSWORD
ssl.key.password=$STORE_PASSWORD
ssl.truststore.type=PKCS12
ssl.truststore.location=$TLS/truststore.p12
ssl.truststore.password=$STORE_PASSWORD
listener.name.ssl.ssl.client.auth=required
listener.name.sasl_ssl.ssl.client.auth=none
EOF
}

java_cmd() {
  JAVA=(java -Xms128m "-Xmx$HEAP" -XX:+UseG1GC -XX:MaxGCPauseMillis=20 -XX:+ExitOnOutOfMemoryError
    -Djava.awt.headless=true "-Dlog4j2.configurationFile=$DIR/log4j2.properties" -cp "$JARS/*")
}

format_node() {
  local n="$1" nd out
  nd="$(node_dir "$n")"
  java_cmd
  if ! out=$("${JAVA[@]}" kafka.tools.StorageTool format -t "$CLUSTER_ID" -c "$nd/server.properties" \
      --add-scram "SCRAM-SHA-256=[name=$SCRAM256_USER,password=$SCRAM256_PASSWORD]" \
      --add-scram "SCRAM-SHA-512=[name=$SCRAM512_USER,password=$SCRAM512_PASSWORD]" 2>&1); then
    echo "$out" >&2
    return 1
  fi
}

launch_node() {
  local n="$1" nd
  nd="$(node_dir "$n")"
  # setsid detaches the broker from the caller's terminal and process group; run as a
  # plain background child it does not fork, so $! is the java pid.
  java_cmd
  setsid "${JAVA[@]}" "-Dkafka.logs.dir=$nd" kafka.Kafka "$nd/server.properties" \
    </dev/null >>"$nd/kafka.log" 2>&1 9>&- &
  echo $! >"$nd/pid"
}

# Metadata as seen through node $1's PLAINTEXT listener (kcat -L).
metadata_via() {
  # A short reconnect backoff, so the answer comes soon after the listener opens.
  timeout 8 kcat -L -b "127.0.0.1:$(port_of "$1" PLAINTEXT)" -m 5 \
    -X reconnect.backoff.ms=100 -X reconnect.backoff.max.ms=250 2>/dev/null
}

# Waits until every node in $@ runs and is listed in the metadata that node answers.
wait_ready() {
  local deadline=$((SECONDS + START_TIMEOUT)) n md ok
  while :; do
    ok=1
    for n in "$@"; do
      # Just launched, the pid may not have become java yet (its command line is
      # still the shell's): only a process that is gone has exited.
      if ! node_pid "$n" >/dev/null && ! kill -0 "$(cat "$(node_pid_file "$n")" 2>/dev/null)" 2>/dev/null; then
        log "node $n exited while starting; last lines of $(node_dir "$n")/kafka.log:"
        tail -n 40 "$(node_dir "$n")/kafka.log" >&2 || true
        return 1
      fi
    done
    for n in "$@"; do
      md="$(metadata_via "$n" || true)"
      local m
      for m in "$@"; do
        grep -qE "^ +broker $m at 127\.0\.0\.1:" <<<"$md" || { ok=0; break 2; }
      done
    done
    [ $ok = 1 ] && return 0
    if [ $SECONDS -ge $deadline ]; then
      for n in "$@"; do
        log "node $n did not answer within ${START_TIMEOUT}s; last lines of $(node_dir "$n")/kafka.log:"
        tail -n 40 "$(node_dir "$n")/kafka.log" >&2 || true
      done
      return 1
    fi
    sleep 0.5
  done
}

stop_node() {
  local n="$1" pid waited=0
  pid="$(node_pid "$n")" || { rm -f "$(node_pid_file "$n")"; return 0; }
  kill -TERM "$pid" 2>/dev/null || true
  while alive "$pid"; do
    if [ $waited -ge $((STOP_TIMEOUT * 10)) ]; then
      log "node $n (pid $pid) ignored TERM for ${STOP_TIMEOUT}s; killing it"
      kill -KILL "$pid" 2>/dev/null || true
      break
    fi
    sleep 0.1; waited=$((waited + 1))
  done
  rm -f "$(node_pid_file "$n")"
}

write_env() {
  local tmp="$ENV_FILE.tmp.$$"
  {
    echo "# Orvane test broker (Kafka $KAFKA_VERSION), written by $SCRIPT start."
    echo "# Shell KEY=value lines; address lists are in node order."
    echo "ORVANE_BROKER_NODES=$NODES"
    echo "ORVANE_BROKER_NODE_IDS=$(node_ids | paste -sd,)"
    echo "ORVANE_BROKER_CONTROLLER_ID=$CONTROLLER_ID"
    echo "ORVANE_BROKER_CLUSTER_ID=$CLUSTER_ID"
    echo "ORVANE_BROKER_KAFKA_VERSION=$KAFKA_VERSION"
    local l
    for l in "${CLIENT_LISTENERS[@]}"; do echo "ORVANE_BROKER_$l=$(join_addresses "$l")"; done
    echo "ORVANE_BROKER_CONTROLLER=127.0.0.1:$(port_of "$CONTROLLER_ID" CONTROLLER)"
    echo "ORVANE_BROKER_PLAIN_USER=$PLAIN_USER"
    echo "ORVANE_BROKER_PLAIN_PASSWORD=$PLAIN_PASSWORD"
    echo "ORVANE_BROKER_SCRAM256_USER=$SCRAM256_USER"
    echo "ORVANE_BROKER_SCRAM256_PASSWORD=$SCRAM256_PASSWORD"
    echo "ORVANE_BROKER_SCRAM512_USER=$SCRAM512_USER"
    echo "ORVANE_BROKER_SCRAM512_PASSWORD=$SCRAM512_PASSWORD"
    echo "ORVANE_BROKER_CA=$TLS/ca.pem"
    echo "ORVANE_BROKER_CLIENT_CERT=$TLS/client.pem"
    echo "ORVANE_BROKER_CLIENT_KEY=$TLS/client.key"
    echo "ORVANE_BROKER_CLIENT_KEYSTORE=$TLS/client.p12"
    echo "ORVANE_BROKER_TRUSTSTORE=$TLS/truststore.p12"
    echo "ORVANE_BROKER_STORE_PASSWORD=$STORE_PASSWORD"
    echo "ORVANE_BROKER_SCRIPT=$SCRIPT"
    echo "ORVANE_BROKER_DIR=$DIR"
  } >"$tmp"
  mv "$tmp" "$ENV_FILE"
}

load_conf() {
  [ -f "$CONF" ] || die "no broker was started in $DIR"
  # shellcheck disable=SC1090
  . "$CONF"
}

running_nodes() {
  local n
  for n in $(node_ids); do node_pid "$n" >/dev/null && echo "$n"; done
  return 0
}

# ---- commands --------------------------------------------------------------
cmd_start() {
  local requested="$NODES" n
  if [ -f "$CONF" ]; then
    load_conf
    if [ -n "$(running_nodes)" ]; then
      [ "$NODES_GIVEN" = 0 ] || [ "$NODES" = "$requested" ] || die "a $NODES-node broker already runs in $DIR; stop it first"
      local missing=()
      mapfile -t ALL < <(node_ids)
      for n in $(node_ids); do node_pid "$n" >/dev/null || missing+=("$n"); done
      if [ ${#missing[@]} -gt 0 ]; then
        log "starting stopped node(s) ${missing[*]}"
        for n in "${missing[@]}"; do launch_node "$n"; done
        wait_ready "${ALL[@]}" || die "the broker did not come up"
      fi
      [ -f "$ENV_FILE" ] || write_env
      echo "$ENV_FILE"
      return 0
    fi
    NODES="$requested"
  fi

  need_tools
  ensure_jars
  ensure_tls
  write_log_config

  CLUSTER_ID=""
  while [ -z "$CLUSTER_ID" ] || [ "${CLUSTER_ID:0:1}" = "-" ]; do
    CLUSTER_ID="$(head -c 16 /dev/urandom | base64 | tr '+/' '-_' | tr -d '=')"
  done
  local l
  {
    echo "NODES=$NODES"
    echo "CLUSTER_ID=$CLUSTER_ID"
    for n in $(node_ids); do
      for l in "${CLIENT_LISTENERS[@]}"; do
        pick_port; printf -v "PORT_${n}_$l" '%s' "$PORT"
        echo "PORT_${n}_$l=$PORT"
      done
    done
    pick_port; printf -v "PORT_${CONTROLLER_ID}_CONTROLLER" '%s' "$PORT"
    echo "PORT_${CONTROLLER_ID}_CONTROLLER=$PORT"
  } >"$CONF.tmp"
  mv "$CONF.tmp" "$CONF"
  rm -f "$ENV_FILE"

  local pids=() failed=0 old
  for old in "$DIR"/node-*; do [ -d "$old" ] && rm -rf "$old"; done
  for n in $(node_ids); do
    rm -rf "$(node_dir "$n")"
    mkdir -p "$(node_dir "$n")/data"
    write_node_properties "$n"
    format_node "$n" & pids+=($!)
  done
  for n in "${pids[@]}"; do wait "$n" || failed=1; done
  [ $failed = 0 ] || die "formatting the storage failed"

  log "starting $NODES node(s) in $DIR"
  for n in $(node_ids); do launch_node "$n"; done
  mapfile -t ALL < <(node_ids)
  if ! wait_ready "${ALL[@]}"; then
    cmd_stop_all
    die "the broker did not come up"
  fi
  write_env
  log "ready: $ENV_FILE"
  echo "$ENV_FILE"
}

cmd_stop_all() {
  local n pids=()
  # Brokers first, in parallel, while the controller can still move their leaders.
  for n in $(node_ids); do
    [ "$n" = "$CONTROLLER_ID" ] && continue
    stop_node "$n" & pids+=($!)
  done
  for n in "${pids[@]}"; do wait "$n" || true; done
  stop_node "$CONTROLLER_ID"
}

cmd_stop() {
  [ -f "$CONF" ] || { log "nothing to stop in $DIR"; return 0; }
  load_conf
  cmd_stop_all
  rm -f "$ENV_FILE"
  log "stopped"
}

check_node_arg() {
  [ -n "$NODE_ARG" ] || die "which node? e.g. $CMD 2"
  if ! [[ "$NODE_ARG" =~ ^[0-9]+$ ]] || [ "$NODE_ARG" -lt 1 ] || [ "$NODE_ARG" -gt "$NODES" ]; then
    die "node $NODE_ARG does not exist (nodes 1..$NODES)"
  fi
}

cmd_stop_node() {
  load_conf
  check_node_arg
  stop_node "$NODE_ARG"
  log "node $NODE_ARG stopped"
}

cmd_start_node() {
  load_conf
  check_node_arg
  if node_pid "$NODE_ARG" >/dev/null; then log "node $NODE_ARG already runs"; return 0; fi
  [ -f "$(node_dir "$NODE_ARG")/server.properties" ] || die "node $NODE_ARG was never formatted; use start"
  for l in "${CLIENT_LISTENERS[@]}"; do
    ! port_busy "$(port_of "$NODE_ARG" "$l")" || die "port $(port_of "$NODE_ARG" "$l") of node $NODE_ARG is taken"
  done
  launch_node "$NODE_ARG"
  wait_ready "$NODE_ARG" || { stop_node "$NODE_ARG"; die "node $NODE_ARG did not come back"; }
  log "node $NODE_ARG running"
}

cmd_status() {
  [ -f "$CONF" ] || { echo "no broker in $DIR"; return 1; }
  load_conf
  local n pid all=0 role
  for n in $(node_ids); do
    role=broker; [ "$n" = "$CONTROLLER_ID" ] && role=broker+controller
    if pid="$(node_pid "$n")"; then
      echo "node $n ($role): running, pid $pid, PLAINTEXT 127.0.0.1:$(port_of "$n" PLAINTEXT)"
    else
      echo "node $n ($role): stopped"; all=1
    fi
  done
  [ -f "$ENV_FILE" ] && echo "env: $ENV_FILE"
  return $all
}

# One command at a time per state folder: parallel test binaries may all call start.
exec 9>"$DIR/.lock"
flock 9

case "$CMD" in
  start) cmd_start ;;
  stop) cmd_stop ;;
  stop-node) cmd_stop_node ;;
  start-node) cmd_start_node ;;
  status) cmd_status ;;
  *) usage ;;
esac
