// Reading a lexicon's CSV on a second thread while the caller parses its rows.
//
// Splitting the records and checking their UTF-8 is about two fifths of reading a lexicon,
// parsing the rows the rest; the two overlap when a helper thread runs the CsvReader ahead of
// the caller. Records go over in batches that hold copies of their fields (the reader's window
// moves on), a few batches in flight, recycled. The caller sees exactly what CsvReader::next
// would give, in order: the records, then the end or the first error. Without a thread to be
// had, the batches are filled on the calling thread as they are needed.
//
// The SourceReader is used by the helper thread only, from construction to destruction, so a
// progress display it reports to is called on that thread. One reader per input; `next` is
// called by one thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "dic/build/lexicon/csv_reader.h"

namespace varezuzad::build {

// The fields of one record and the line where it starts; the views stay valid until the next
// call that fills this record.
class CsvFields {
 public:
  size_t size() const { return fields_.size(); }
  std::string_view operator[](size_t i) const { return fields_[i]; }
  uint64_t line() const { return line_; }

 private:
  friend class CsvBatchReader;
  std::span<const std::string_view> fields_;
  uint64_t line_ = 0;
};

class CsvBatchReader {
 public:
  // `file` names the source in errors, as for CsvReader. `source` must outlive the reader.
  CsvBatchReader(SourceReader& source, std::string file);
  ~CsvBatchReader();
  CsvBatchReader(const CsvBatchReader&) = delete;
  CsvBatchReader& operator=(const CsvBatchReader&) = delete;

  // The next record into `record`; false at the end of the data; the errors of CsvReader.
  Result<bool> next(CsvFields& record);

 private:
  struct Batch;

  // Reads records into `batch` until it is full or the reading ends.
  void fill(Batch& batch);
  // The helper thread's loop: fills free batches and queues them until the end or stop.
  void produce();
  // The next filled batch, waiting for it (or filling it here without a helper thread).
  std::unique_ptr<Batch> take_filled();

  CsvReader reader_;
  CsvRecord record_;  // the helper's scratch record

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<Batch>> free_;
  std::deque<std::unique_ptr<Batch>> filled_;
  bool stop_ = false;
  std::exception_ptr failure_;  // thrown by the helper thread, raised by next()
  std::thread helper_;

  std::unique_ptr<Batch> current_;  // the batch the caller reads
  size_t next_record_ = 0;
  std::vector<std::string_view> views_;
};

}  // namespace varezuzad::build
