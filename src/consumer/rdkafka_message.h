#pragma once
// What conversion needs of a message that librdkafka delivered.
#include <librdkafka/rdkafka.h>

#include "consumer/message.h"

namespace orvane {

// Fills `out` (its header list keeps its room) with views into `msg`, which
// must outlive it.
void view_of(const rd_kafka_message_t* msg, MessageView& out);

}  // namespace orvane
