#include "dic/build/lexicon/csv_batches.h"

#include <system_error>
#include <utility>

namespace varezuzad::build {
namespace {

// Enough records per batch that handing one over costs little against parsing it, few enough
// batches that the copies stay in the cache.
constexpr size_t kBatchRecords = 4096;
constexpr size_t kBatchBytes = size_t{1} << 20;
constexpr size_t kBatches = 4;

}  // namespace

struct CsvBatchReader::Batch {
  struct Record {
    size_t first_field;
    size_t field_count;
    uint64_t line;
  };
  std::string bytes;                               // the fields' texts, one after another
  std::vector<std::pair<size_t, size_t>> fields;   // offset in `bytes` and length
  std::vector<Record> records;
  // How the reading stands after these records: true, more follow; false, the end; or the
  // error that stopped it.
  Result<bool> outcome = true;

  // Whether no batch follows this one.
  bool last() const { return !outcome || !*outcome; }
};

CsvBatchReader::CsvBatchReader(SourceReader& source, std::string file) : reader_(source, std::move(file)) {
  for (size_t i = 0; i < kBatches; ++i) free_.push_back(std::make_unique<Batch>());
  try {
    helper_ = std::thread([this] { produce(); });
  } catch (const std::system_error&) {
    // No thread to be had: take_filled() reads on the calling thread.
  }
}

CsvBatchReader::~CsvBatchReader() {
  if (!helper_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  helper_.join();
}

void CsvBatchReader::fill(Batch& batch) {
  batch.bytes.clear();
  batch.fields.clear();
  batch.records.clear();
  while (batch.records.size() < kBatchRecords && batch.bytes.size() < kBatchBytes) {
    Result<bool> more = reader_.next(record_);
    if (!more || !*more) {
      batch.outcome = std::move(more);
      return;
    }
    batch.records.push_back({batch.fields.size(), record_.size(), record_.line()});
    for (size_t i = 0; i < record_.size(); ++i) {
      const std::string_view field = record_[i];
      batch.fields.emplace_back(batch.bytes.size(), field.size());
      batch.bytes.append(field);
    }
  }
  batch.outcome = true;
}

void CsvBatchReader::produce() {
  try {
    while (true) {
      std::unique_ptr<Batch> batch;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stop_ || !free_.empty(); });
        if (stop_) return;
        batch = std::move(free_.back());
        free_.pop_back();
      }
      fill(*batch);
      const bool last = batch->last();
      {
        const std::lock_guard lock(mutex_);
        filled_.push_back(std::move(batch));
      }
      changed_.notify_all();
      if (last) return;
    }
  } catch (...) {
    {
      const std::lock_guard lock(mutex_);
      failure_ = std::current_exception();
    }
    changed_.notify_all();
  }
}

std::unique_ptr<CsvBatchReader::Batch> CsvBatchReader::take_filled() {
  if (!helper_.joinable()) {
    std::unique_ptr<Batch> batch = std::move(free_.back());
    free_.pop_back();
    fill(*batch);
    return batch;
  }
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !filled_.empty() || failure_; });
  // The batches filled before a failure come first.
  if (filled_.empty()) std::rethrow_exception(failure_);
  std::unique_ptr<Batch> batch = std::move(filled_.front());
  filled_.pop_front();
  return batch;
}

Result<bool> CsvBatchReader::next(CsvFields& record) {
  while (true) {
    if (current_ && next_record_ < current_->records.size()) {
      const Batch::Record& at = current_->records[next_record_++];
      views_.resize(at.field_count);
      for (size_t i = 0; i < at.field_count; ++i) {
        const auto [offset, length] = current_->fields[at.first_field + i];
        views_[i] = std::string_view(current_->bytes).substr(offset, length);
      }
      record.fields_ = views_;
      record.line_ = at.line;
      return true;
    }
    if (current_) {
      if (current_->last()) return current_->outcome;
      {
        const std::lock_guard lock(mutex_);
        free_.push_back(std::move(current_));
      }
      changed_.notify_all();
    }
    current_ = take_filled();
    next_record_ = 0;
  }
}

}  // namespace varezuzad::build
