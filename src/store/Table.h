// Abstract base of the in-memory scan tables: each reads the current log record through the
// shared current-reader pointer and aggregates it under the value of its key field.
#pragma once

#include <string>

#include "store/LogFieldSource.h"

namespace quarn {

class Table {
  public:
    Table(CurrentReaderRef reader, int keyFieldTypeId, bool flag1, bool flag2)
        : reader_(reader), keyFieldTypeId_(keyFieldTypeId), flag1_(flag1), flag2_(flag2) {}
    virtual ~Table() = default;

    virtual void DeleteLastTable() {}
    virtual void ProcessRecord() = 0;
    virtual Table* CreateTable() = 0;
    virtual void TakeText(const std::string& text) = 0;
    virtual void TakeValue(long value) = 0;
    // The key field's text of the current record; false when there is no reader or field.
    virtual bool GetKeyValue(std::string& out) const {
        const LogFieldSource* src = reader_ ? *reader_ : nullptr;
        return src && src->GetFieldValue(keyFieldTypeId_, out);
    }
    virtual void SetMark(bool mark) { mark_ = mark; }
    virtual long GetNumber() const { return number_; }
    virtual void SetNumber(long n) { number_ = n; }
    virtual void TakeOtherValue(long) {}

    const std::string& Name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    int KeyFieldTypeId() const { return keyFieldTypeId_; }
    CurrentReaderRef Reader() const { return reader_; }
    bool Flag1() const { return flag1_; }
    bool Flag2() const { return flag2_; }
    bool Mark() const { return mark_; }
    const std::string& Text() const { return text_; }
    void SetText(std::string t) { text_ = std::move(t); }

  protected:
    std::string name_;
    int value_ = 0;
    CurrentReaderRef reader_;
    int keyFieldTypeId_;
    bool flag1_;
    bool flag2_;
    bool mark_ = false;
    long number_ = 0;
    std::string text_;
};

} // namespace quarn
