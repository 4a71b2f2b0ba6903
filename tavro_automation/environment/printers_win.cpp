#include "environment/printers.h"


std::vector<PrinterInfo> installed_printers() { return query_powershell_printers(); }
