#pragma once
#include "base/Fine.h"
#include "formats/Reader.h"
