// The test fixture of the reader tests: a private directory for fixture
// files, made before each test and removed after it, with fatal errors
// turned into exceptions meanwhile (see capture.hpp).
#ifndef TESTS_UNIT_FIXTURE_TEST_HPP
#define TESTS_UNIT_FIXTURE_TEST_HPP

#include "capture.hpp"

#include <gtest/gtest.h>

class fixture_test : public testing::Test {
protected:
  fixture_dir dir;
  void SetUp() override { fixture_dir_make(dir); }
  void TearDown() override { fixture_dir_remove(dir); }
};

#endif
