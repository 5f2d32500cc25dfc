// Moved to the shared test support; kept so that other folders' includes build.
#pragma once
#include "tests/support/board_fixture.h"
