#pragma once
// One consumed message as the page sees it, and the conversion from what
// librdkafka delivers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"

namespace orvane {

enum class MessageFormat { Json, Text, Binary };
enum class TimestampType { CreateTime, LogAppendTime };

// What conversion needs of a delivered message, without librdkafka.
struct MessageView {
  int32_t partition = 0;
  int64_t offset = 0;
  std::optional<std::string_view> key;
  std::optional<std::string_view> payload;
  struct Header {
    std::string_view name;
    std::optional<std::string_view> value;
  };
  std::vector<Header> headers;
  int64_t timestampMs = -1;
  enum class TsType { NotAvailable, CreateTime, LogAppendTime } timestampType = TsType::NotAvailable;
};

struct KafkaMessage {
  std::string topic;
  int32_t partition = 0;
  int64_t offset = 0;
  std::string timestamp;
  TimestampType timestampType = TimestampType::CreateTime;
  std::optional<std::string> key;
  MessageFormat keyFormat = MessageFormat::Text;
  std::string value;
  MessageFormat valueFormat = MessageFormat::Text;
  std::vector<MessageHeader> headers;
  bool valueTruncated = false;
  std::optional<uint64_t> valueOriginalSize;
  bool isTombstone = false;
};

constexpr size_t kMaxValueBytes = 10240;
constexpr size_t kMaxJsonDepth = 127;

KafkaMessage convert_message(const MessageView& message, std::string_view topic);

// Appends the record's JSON object: keys in order, the optional ones left out.
void append_message_json(std::string& out, const KafkaMessage& message);

std::string_view message_format_text(MessageFormat f);
std::string_view timestamp_type_text(TimestampType t);

// True when `text` is one JSON object or array nested at most 127 deep.
bool is_json_document(std::string_view text);

}  // namespace orvane
