// Test processes share the program directory's one batch script: a test that
// runs batches holds this lock, so that no other test rewrites the script
// between its writing and its run.
#pragma once

#include "tests/program_file_lock.h"

class BatchScriptLock : public ProgramFileLock {
public:
    BatchScriptLock() : ProgramFileLock("batch-script") {}
};
