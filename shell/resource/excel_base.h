#pragma once
// ExcelBase: the base of every data-table class. Init() runs once after a table is decoded to
// build its lookup structures; the base builds nothing.
//
//   class MonsterData : public ExcelBase { public: void Init() override { /* index rows */ } };
//
// Tables are used on the main thread.

namespace keel::shell {

class ExcelBase {
public:
    virtual ~ExcelBase() = default;
    virtual void Init() {}
};

}  // namespace keel::shell
