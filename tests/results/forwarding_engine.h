// A real engine passed through, for tests that watch or steer what the store asks of it: a
// test derives from it and overrides only the calls it cares about.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "results/sql_engine.h"

class ForwardingEngine : public SqlEngine {
  public:
    explicit ForwardingEngine(std::unique_ptr<SqlEngine> engine) : engine_(std::move(engine)) {}

    SqlDialect dialect() const override { return engine_->dialect(); }
    const std::string& url() const override { return engine_->url(); }
    bool begin(TransactionKind kind, std::string& error) override {
        return engine_->begin(kind, error);
    }
    bool commit(std::string& error) override { return engine_->commit(error); }
    void rollback() override { engine_->rollback(); }
    bool execute(const std::string& sql, const std::vector<SqlValue>& params,
                 std::vector<SqlRow>* rows, std::int64_t* changed, std::string& error) override {
        return engine_->execute(sql, params, rows, changed, error);
    }
    std::size_t parameterLimit() const override { return engine_->parameterLimit(); }
    bool hasTable(const std::string& name, bool& exists, std::string& error) override {
        return engine_->hasTable(name, exists, error);
    }

  private:
    std::unique_ptr<SqlEngine> engine_;
};
