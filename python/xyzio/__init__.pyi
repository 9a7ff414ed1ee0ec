# Types of the module xyzio, for editors and type checkers.
import os
from typing import Dict, List, Optional, Union

import numpy as np
import numpy.typing as npt

_Path = Union[str, "os.PathLike[str]"]

class Error(ValueError):
    message: str
    path: Optional[str]
    line: Optional[int]
    byte: Optional[int]
    title: Optional[str]
    def __init__(self, message: str, path: Optional[str] = ..., line: Optional[int] = ...,
                 byte: Optional[int] = ..., title: Optional[str] = ...) -> None: ...

class IndexList:
    indices: npt.NDArray[np.int32]
    offsets: npt.NDArray[np.int32]
    def __init__(self, indices: npt.NDArray[np.int32], offsets: npt.NDArray[np.int32],
                 width: Optional[int] = ...) -> None: ...
    @classmethod
    def empty(cls) -> "IndexList": ...
    def __len__(self) -> int: ...
    def __getitem__(self, k: int) -> npt.NDArray[np.int32]: ...
    def width(self) -> int: ...
    def fixed(self, width: int) -> Optional[npt.NDArray[np.int32]]: ...
    @property
    def triangles(self) -> Optional[npt.NDArray[np.int32]]: ...
    @property
    def segments(self) -> Optional[npt.NDArray[np.int32]]: ...

class Mesh:
    points: npt.NDArray[np.float64]
    faces: IndexList
    lines: IndexList
    colors: Optional[npt.NDArray[np.float64]]
    color_kind: Optional[str]
    normals: Optional[npt.NDArray[np.float64]]
    normal_kind: Optional[str]
    floats: bool
    source: Dict[str, object]
    def __init__(self, points: npt.NDArray[np.float64], faces: Optional[IndexList] = ...,
                 lines: Optional[IndexList] = ..., colors: Optional[npt.NDArray[np.float64]] = ...,
                 color_kind: Optional[str] = ..., normals: Optional[npt.NDArray[np.float64]] = ...,
                 floats: bool = ..., source: Optional[Dict[str, object]] = ...,
                 normal_kind: Optional[str] = ...) -> None: ...
    @property
    def triangles(self) -> Optional[npt.NDArray[np.int32]]: ...

def formats() -> Dict[str, List[str]]: ...

# threads: any count from 1 for PLY, OFF, OBJ and STL (None: as the library
# chooses); None or 1 for the other formats.
def read(path: _Path, *, columns: Optional[str] = ..., max_count: Optional[int] = ...,
         threads: Optional[int] = ..., format: Optional[str] = ...) -> Mesh: ...

# pcd: "ascii", "binary" or "compressed" (PCD only); las_scale: above 0 (LAS
# only; None keeps the grid of a Mesh read from LAS whose points are as read).

def write(path: _Path, mesh: Optional[Mesh] = ..., *, points: Optional[npt.ArrayLike] = ...,
          triangles: Optional[npt.ArrayLike] = ..., indices: Optional[npt.ArrayLike] = ...,
          offsets: Optional[npt.ArrayLike] = ..., line_indices: Optional[npt.ArrayLike] = ...,
          line_offsets: Optional[npt.ArrayLike] = ..., colors: Optional[npt.ArrayLike] = ...,
          color_kind: Optional[str] = ..., normals: Optional[npt.ArrayLike] = ...,
          normal_kind: Optional[str] = ..., ascii: bool = ..., big_endian: bool = ...,
          pcd: Optional[str] = ..., las_scale: Optional[float] = ...,
          format: Optional[str] = ...) -> None: ...
