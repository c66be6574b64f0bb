#pragma once
// The dynamic-wave engine computes in ft, ft², ft³, cfs and s; the elements write SI values.

// The number of SI units per engine unit of a quantity: 0 rainfall intensity, 1 rain depth,
// 2 evaporation, 3 length, 4 land area, 5 volume, 6 wind speed, 7 temperature, 8 mass, 9 and above
// flow. Below procedures version 2018.02 every quantity below 9 gives 0.3048 (so volumes too); flow
// always gives 0.02832. An index below 0 names no quantity and gives 1 from 2018.02 on.
float GetUnitFactor(int index);
