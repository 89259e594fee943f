/*
 * Copies one delivered librdkafka message's partition, offset, key, payload, headers and timestamp
 * into a MessageView without copying any bytes: each string_view points into memory the message
 * owns. A null key or payload becomes an empty optional rather than an empty view, so a reader can
 * tell a null key from a zero-length one.
 */
#include "consumer/rdkafka_message.h"

namespace orvane {

void view_of(const rd_kafka_message_t* msg, MessageView& out) {
  out.partition = msg->partition;
  out.offset = msg->offset;
  if (msg->key) out.key = std::string_view(static_cast<const char*>(msg->key), msg->key_len);
  else out.key.reset();
  if (msg->payload) out.payload = std::string_view(static_cast<const char*>(msg->payload), msg->len);
  else out.payload.reset();

  // Clearing keeps the vector's capacity, so one MessageView reused across many messages does not
  // reallocate its header list.
  out.headers.clear();
  rd_kafka_headers_t* headers = nullptr;
  // The message is not modified; librdkafka parses its headers on first use.
  if (rd_kafka_message_headers(const_cast<rd_kafka_message_t*>(msg), &headers) == RD_KAFKA_RESP_ERR_NO_ERROR &&
      headers) {
    const char* name = nullptr;
    const void* value = nullptr;
    size_t size = 0;
    // The getter fails once i passes the last header, which ends the loop; a header with a null
    // value leaves h.value unset.
    for (size_t i = 0; rd_kafka_header_get_all(headers, i, &name, &value, &size) == RD_KAFKA_RESP_ERR_NO_ERROR; ++i) {
      MessageView::Header h;
      h.name = name;
      if (value) h.value = std::string_view(static_cast<const char*>(value), size);
      out.headers.push_back(h);
    }
  }

  rd_kafka_timestamp_type_t type = RD_KAFKA_TIMESTAMP_NOT_AVAILABLE;
  out.timestampMs = rd_kafka_message_timestamp(msg, &type);
  switch (type) {
    case RD_KAFKA_TIMESTAMP_CREATE_TIME: out.timestampType = MessageView::TsType::CreateTime; break;
    case RD_KAFKA_TIMESTAMP_LOG_APPEND_TIME: out.timestampType = MessageView::TsType::LogAppendTime; break;
    default: out.timestampType = MessageView::TsType::NotAvailable; break;
  }
}

}  // namespace orvane
