#include "docx_engine.h"
