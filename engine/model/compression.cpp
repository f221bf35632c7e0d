// The record is declared in its header; this unit makes sure the header stands on its own.
#include "model/compression.hpp"
