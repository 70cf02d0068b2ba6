#include "runtime/js/js_engine.h"

#include <gtest/gtest.h>

