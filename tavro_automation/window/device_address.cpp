#include "window/device_address.h"

const std::string DEFAULT_URL = device_url(DEFAULT_DEVICE_HOST);
