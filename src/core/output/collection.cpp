/*
 * Gives the program's single CollectionStore, built on first use.
 */
#include "output/collection.h"

namespace zelvo {

CollectionStore& CollectionStore::Instance() {
  static CollectionStore store;
  return store;
}

}  // namespace zelvo
