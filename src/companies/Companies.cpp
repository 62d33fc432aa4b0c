#include "companies/Companies.h"

void Companies::install()
{
}
