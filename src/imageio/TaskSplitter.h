#pragma once
#include <functional>

// How a writer shares out pieces of its work that do not depend on each other. Given the
// number of pieces and the work for one, it calls that work once for each index in
// [0, count), in any order and on any thread, and returns once every call has returned.
// The module never has one: its writers run on the caller's thread.
using TaskSplitter = std::function<void(int count, const std::function<void(int index)>& work)>;
