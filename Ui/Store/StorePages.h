// The store's pages that the store frame creates from its sub-frame table.
// The ones not built yet are in PlaceholderStorePages.h.
#pragma once
#include "Ui/Store/PlaceholderStorePages.h"
#include "Ui/Store/StoreCatalogue.h"
#include "Ui/Store/StoreStart.h"
#include "Ui/Store/StoreCategoryList.h"
#include "Ui/Store/StoreDetails.h"
#include "Ui/Store/StoreCategories.h"
#include "Ui/Store/StoreNavBar.h"
#include "Ui/Store/StorePromo.h"
#include "Ui/Store/StoreTotals.h"
